// A show waiting for a picture decoded in another process: its pump runs, a
// stop outruns a long decode, and an endless decode is given up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunnerRig.h"

namespace {

using namespace playback_test;
using platform::Message;
using Paths = std::vector<std::string>;
using Verdict = DecodeWatch::Verdict;

constexpr std::uint32_t kMinute = 60000;

struct DecodeRig : RunnerRig {
    DecodeRig()
    {
        presenter.decodesElsewhere = true;
        presenter.decodeMs = 100;
        listOf({ "a.png", "slow.svg", "c.png" });
        presenter.decodeMsOf["slow.svg"] = kMinute;
    }
    // The tick at which the slow picture's decode begins: a shown, its delay
    // not waited before the next decode.
    static constexpr std::uint32_t kSlowStart = 100;
};

// Each stop arrives 200 ms into the minute-long decode of the second picture:
// the show ends one second after that decode began, the picture is never
// shown, no question is asked and the main window is back.
TEST(DecodeWait, StopOutrunningALongDecodeEndsTheShowAfterOneSecond)
{
    struct Case {
        const char* name;
        void (*type)(DecodeRig&, std::uint32_t tick);
    };
    const Case cases[] = {
        { "Esc",
            [](DecodeRig& rig, std::uint32_t tick) { rig.pump().keyAt(tick, platform::vk::kEscape, 27); } },
        { "Pause", [](DecodeRig& rig, std::uint32_t tick) { rig.pump().keyAt(tick, platform::vk::kPause); } },
        { "F8", [](DecodeRig& rig, std::uint32_t tick) { rig.pump().keyAt(tick, platform::vk::kF8); } },
        { "w", [](DecodeRig& rig, std::uint32_t tick) { rig.pump().keyAt(tick, 'W', 'w'); } },
        { "close request",
            [](DecodeRig& rig, std::uint32_t tick) {
                rig.pump().onWait = [&rig, tick](std::uint32_t now) {
                    if (now >= tick)
                        rig.runner.requestStop();
                };
                // The main window's handler runs when the first posted
                // message wakes the pump, and posts the second to wake it
                // again, as the window's close does.
                rig.pump().arriveAt(tick, Message { platform::kPosted, 0, 0 });
                rig.pump().arriveAt(tick + 1, Message { platform::kPosted, 0, 0 });
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeRig rig;
        c.type(rig, DecodeRig::kSlowStart + 200);
        rig.run();
        EXPECT_EQ(rig.presenter.shownPaths(), (Paths { "a.png" }));
        EXPECT_EQ(rig.presenter.verdicts.back(), Verdict::Stop);
        EXPECT_EQ(rig.now(), DecodeRig::kSlowStart + ShowDecodeWatch::kPatienceMs);
        EXPECT_TRUE(rig.platform.boxes.shown().empty());
        EXPECT_TRUE(inOrder(
            rig.journal, { "load slow.svg", "decode given up", "endPresentation", "restoreMainWindow" }));
        // The stop is spent: nothing of it is left for the main window.
        Message left;
        EXPECT_FALSE(rig.pump().findQueued(isStopMessage, left));
    }
}

TEST(DecodeWait, KeysBeforeAndAfterTheStopStayQueuedInOrder)
{
    DecodeRig rig;
    rig.pump().keyAt(DecodeRig::kSlowStart + 100, 'A', 'a');
    rig.pump().keyAt(DecodeRig::kSlowStart + 200, platform::vk::kEscape, 27);
    rig.pump().keyAt(DecodeRig::kSlowStart + 300, 'B', 'b');
    rig.run();
    EXPECT_EQ(rig.presenter.verdicts.back(), Verdict::Stop);
    std::vector<std::uint32_t> left;
    Message message;
    while (rig.pump().peekMessage(message))
        if (message.kind == platform::kKeyDown)
            left.push_back(message.code);
    EXPECT_EQ(left, (std::vector<std::uint32_t> { 'A', 'B' }));
}

// A stop past the patience ends the decode a moment later, so that a key
// typed right behind it (S, to start again) is queued and goes on with the
// show's leftovers.
TEST(DecodeWait, KeysTypedRightBehindALateStopAreQueued)
{
    DecodeRig rig;
    rig.pump().keyAt(DecodeRig::kSlowStart + 1500, platform::vk::kEscape, 27);
    rig.pump().keyAt(DecodeRig::kSlowStart + 1550, 'S', 's');
    rig.run();
    EXPECT_EQ(rig.presenter.verdicts.back(), Verdict::Stop);
    EXPECT_EQ(rig.now(), DecodeRig::kSlowStart + 1500 + ShowDecodeWatch::kStopSettleMs);
    Message left;
    EXPECT_TRUE(rig.pump().findQueued([](const Message& m) { return m.kind == platform::kKeyDown; }, left));
    EXPECT_EQ(left.code, std::uint32_t('S'));
}

// Backspace before the Esc acts first, as it always has: the decode is
// awaited, the show steps back (from the second line round to the last),
// shows that slide at once, and the Esc ends it at the next wait.
TEST(DecodeWait, StopBehindABackspaceWaitsForTheDecode)
{
    DecodeRig rig;
    rig.presenter.decodeMsOf["slow.svg"] = 3000;
    rig.pump().keyAt(DecodeRig::kSlowStart + 100, platform::vk::kBackspace, 8);
    rig.pump().keyAt(DecodeRig::kSlowStart + 200, platform::vk::kEscape, 27);
    rig.run();
    EXPECT_EQ(rig.presenter.verdicts[1], Verdict::KeepWaiting);
    EXPECT_EQ(rig.presenter.shownPaths(), (Paths { "a.png", "c.png" }));
    EXPECT_TRUE(rig.platform.boxes.shown().empty());
}

// A decode shorter than the patience is awaited: the picture is decoded and
// the stop then ends the show at the wait, without showing it, as it always
// has.
TEST(DecodeWait, StopDuringAShortDecodeWaitsForItAndStopsAtTheWait)
{
    DecodeRig rig;
    rig.presenter.decodeMsOf["slow.svg"] = 600;
    rig.pump().keyAt(DecodeRig::kSlowStart + 200, platform::vk::kEscape, 27);
    rig.run();
    EXPECT_EQ(rig.presenter.verdicts.back(), Verdict::KeepWaiting);
    EXPECT_FALSE(inOrder(rig.journal, { "decode given up" }));
    EXPECT_EQ(rig.presenter.shownPaths(), (Paths { "a.png" }));
    EXPECT_TRUE(rig.platform.boxes.shown().empty());
}

// Without a stop, a decode past its budget fails like an undecodable
// picture: the question comes, and Yes goes on with the next picture.
TEST(DecodeWait, DecodePastItsBudgetIsGivenUpAndAskedAbout)
{
    DecodeRig rig;
    rig.state.options.decodeLimit = 3;
    rig.platform.boxes.answerYes();
    rig.run();
    EXPECT_EQ(rig.presenter.verdicts[1], Verdict::OverTime);
    ASSERT_EQ(rig.boxTexts().size(), 1u);
    EXPECT_NE(rig.boxTexts()[0].find("Error in image file slow.svg on line 2."), std::string::npos);
    EXPECT_EQ(rig.presenter.shownPaths(), (Paths { "a.png", "c.png" }));
}

TEST(DecodeWait, DefaultBudgetIsTwentySeconds)
{
    DecodeRig rig;
    rig.platform.boxes.answerNo();
    rig.run();
    EXPECT_EQ(rig.presenter.verdicts[1], Verdict::OverTime);
    EXPECT_EQ(rig.now(), DecodeRig::kSlowStart + 20000);
}

} // namespace
