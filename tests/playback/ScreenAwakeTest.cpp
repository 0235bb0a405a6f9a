/*
 * Runs whole shows on the scripted platform and checks when the screen saver is held off. Its
 * calls are written into the journal that the host and presenter doubles also use, so their order
 * can be compared across all three. Hooks sample the hold at the moments that matter, since after
 * the run only the final state is left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunnerRig.h"

namespace {

using namespace playback_test;
using platform::Message;
using Call = platform::scripted::ScriptedScreenSaver::Call;

// The screen is held awake from the moment the main window goes until the
// presentation has ended, whichever way the show ends.
TEST(ScreenAwake, EveryWayOutOfAShowGivesTheScreenSaverBack)
{
    struct Case {
        const char* name;
        bool loop;
        void (*prepare)(RunnerRig&);
    };
    const Case cases[] = {
        { "the end of the list", false,
            [](RunnerRig& rig) {
                rig.listOf({ "a.bmp", "b.bmp" });
            } },
        { "a stop key", true,
            [](RunnerRig& rig) {
                rig.listOf({ "a.bmp", "b.bmp" });
                // Slides last 5 s, so 7000 falls while b.bmp is up; with loop on, the key is what
                // ends the show.
                rig.pump().keyAt(7000, platform::vk::kEscape, 27);
            } },
        { "a stop key in the final hold", false,
            [](RunnerRig& rig) {
                rig.listOf({ "a.bmp", "b.bmp" });
                // With loop off, b.bmp is the last slide, up from 5000 to 10000, so this key comes
                // while nothing more is to follow.
                rig.pump().charAt(7000, 'w');
            } },
        { "No to a question", true,
            [](RunnerRig& rig) {
                // The list is written by itself because listOf would also create missing.bmp, and
                // then no question would be asked.
                rig.showFile("a.bmp\nmissing.bmp\n");
                rig.pictures({ "a.bmp" });
                rig.platform.boxes.answerNo();
            } },
        { "a close request while paused", true,
            [](RunnerRig& rig) {
                rig.listOf({ "a.bmp", "b.bmp" });
                rig.pump().charAt(1000, ' ');
                rig.pump().arriveAt(3000, Message { platform::kPosted, 1, 0 });
                // The stop is requested from within the dispatch of a message, that is, while the
                // paused show is still inside its wait.
                rig.pump().onDispatch = [&rig](const Message& message) {
                    if (message.kind == platform::kPosted)
                        rig.runner.requestStop();
                };
            } },
        { "a read error", true,
            [](RunnerRig& rig) {
                // An empty list has no picture line, which brings up the read error box with its
                // single OK.
                rig.showFile("");
                rig.platform.boxes.answerOk();
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunnerRig rig(5, c.loop);
        c.prepare(rig);
        rig.platform.screenSaver.onCall
            = [&](Call call) { rig.journal.push_back(call == Call::Inhibit ? "inhibit" : "release"); };
        // One entry for each box. Cases that show no box compare two empty vectors.
        std::vector<bool> heldAtBoxes;
        rig.platform.boxes.onShow
            = [&](const auto&) { heldAtBoxes.push_back(rig.platform.screenSaver.held()); };
        // Starts as true so that the check below fails if the main window is never restored.
        bool heldAtRestore = true;
        rig.host.onRestore = [&] { heldAtRestore = rig.platform.screenSaver.held(); };
        rig.run();
        // The whole list is compared, so a second hold or a second release fails as well.
        EXPECT_EQ(rig.platform.screenSaver.calls(), (std::vector<Call> { Call::Inhibit, Call::Release }));
        EXPECT_TRUE(inOrder(
            rig.journal, { "hideMainWindow", "inhibit", "endPresentation", "release", "restoreMainWindow" }));
        EXPECT_FALSE(heldAtRestore);
        // A question stands over the show: the show still holds the screen.
        EXPECT_EQ(heldAtBoxes, std::vector<bool>(rig.platform.boxes.shown().size(), true));
    }
}

TEST(ScreenAwake, EachShowTakesItsOwnHold)
{
    RunnerRig rig(1, false);
    rig.listOf({ "a.bmp" });
    std::vector<bool> heldAtShows;
    // Each run loads the one picture once, so two entries are expected, both taken before the
    // decode.
    rig.presenter.onLoad
        = [&](const std::string&) { heldAtShows.push_back(rig.platform.screenSaver.held()); };
    rig.run();
    // The second run uses the same runner and state, so a hold left over from the first would show
    // in the calls.
    rig.run();
    EXPECT_EQ(rig.platform.screenSaver.calls(),
        (std::vector<Call> { Call::Inhibit, Call::Release, Call::Inhibit, Call::Release }));
    EXPECT_EQ(heldAtShows, (std::vector<bool> { true, true }));
}

} // namespace
