/*
 * Plays short scripts of key messages into a FunctionKeyRouter and compares what each route call
 * returns with the command expected for that step. The test parameter carries both the steps and
 * the expected commands. One router lives through a whole case, because what a release returns
 * depends on the messages that came before it; a new case starts with a fresh router.
 */
#include "app/FunctionKeyRouter.h"

#include <gtest/gtest.h>

#include <vector>

#include "res/Commands.h"

namespace {

using platform::Message;

struct Step {
    std::uint32_t kind;
    std::uint32_t key;
    bool pumpActive;
    // Defaults to false, so a step can be written with three values.
    bool repeat = false;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    // Holds one entry per step, in the same order; the vectors are compared whole, so a list of
    // another length fails as well.
    std::vector<int> commands; // what each step posts (0: nothing)
};

constexpr auto kDown = platform::kKeyDown;
constexpr auto kUp = platform::kKeyUp;
constexpr auto kSysDown = platform::kSysKeyDown;
constexpr auto kSysUp = platform::kSysKeyUp;
constexpr auto kF2 = platform::vk::kF2;
constexpr auto kF8 = platform::vk::kF8;

class FunctionKeyRouterTest : public testing::TestWithParam<Case> { };

TEST_P(FunctionKeyRouterTest, PostsOnlyTheRoutedReleases)
{
    FunctionKeyRouter router;
    std::vector<int> posted;
    for (const Step& step : GetParam().steps) {
        // For the held F8 case the three presses add 0, 0, 0 and the release adds kCommandStart.
        posted.push_back(router.route(Message { step.kind, step.key, 0 }, step.repeat, step.pumpActive));
    }
    EXPECT_EQ(posted, GetParam().commands);
}

// Two cases pin down when an armed key is dropped. After an F8 press, a release with Alt or one
// inside a pump returns 0, and the plain release that follows must return 0 too, so the earlier
// message has to clear the arming. The last argument turns the case name into the test name, so
// names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Keys, FunctionKeyRouterTest,
    testing::Values(Case { "F8StartsOnReleaseNotPress", { { kDown, kF8, false }, { kUp, kF8, false } },
                        { 0, kCommandStart } },
        Case { "F2WritesOnRelease", { { kDown, kF2, false }, { kUp, kF2, false } },
            { 0, kCommandCreateDistribution } },
        Case { "HeldF8RepeatsPressesButStartsOnce",
            { { kDown, kF8, false }, { kDown, kF8, false }, { kDown, kF8, false }, { kUp, kF8, false } },
            { 0, 0, 0, kCommandStart } },
        Case { "AltF8AndAltF2DoNothing",
            { { kSysDown, kF8, false }, { kSysUp, kF8, false }, { kSysDown, kF2, false },
                { kSysUp, kF2, false } },
            { 0, 0, 0, 0 } },
        Case { "AltAddedBeforeTheReleaseDisarms",
            { { kDown, kF8, false }, { kSysUp, kF8, false }, { kUp, kF8, false } }, { 0, 0, 0 } },
        // The press that stops a show is seen inside the show's pump; its
        // release, after the show has ended, must not start it again.
        Case { "ReleaseOfTheF8ThatStoppedAShowStartsNothing", { { kDown, kF8, true }, { kUp, kF8, false } },
            { 0, 0 } },
        Case {
            "ReleaseWithoutASeenPressStartsNothing", { { kUp, kF8, false }, { kUp, kF2, false } }, { 0, 0 } },
        Case { "NothingIsRoutedWhileAPumpRuns",
            { { kDown, kF8, false }, { kUp, kF8, true }, { kUp, kF8, false } }, { 0, 0, 0 } },
        Case { "F2AndF8AreArmedApart",
            { { kDown, kF2, false }, { kDown, kF8, false }, { kUp, kF8, false }, { kUp, kF2, false } },
            { 0, 0, kCommandStart, kCommandCreateDistribution } },
        Case { "OtherKeysAreNeverRouted",
            { { kDown, platform::vk::kF1, false }, { kUp, platform::vk::kF1, false }, { kDown, 'S', false },
                { kUp, 'S', false } },
            { 0, 0, 0, 0 } },
        Case { "EachPressStartsOnce", { { kDown, kF8, false }, { kUp, kF8, false }, { kUp, kF8, false } },
            { 0, kCommandStart, 0 } }),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
