#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PlaybackDoubles.h"
#include "playback/FadeTimeline.h"
#include "playback/SlideTimer.h"

namespace {

using namespace playback_test;

constexpr std::uint32_t kStart = 1000; // the tick at which the first slide's fade begins
constexpr std::uint32_t kFadeMs = 320; // twenty frame periods: a frame falls on the middle
constexpr std::uint32_t kDelayMs = 5000;

// The wait with a fade of kFadeMs, a show running with display names on, the
// first slide "a.jpg" faded in from kStart.
struct FadeRig {
    FadeRig()
    {
        state.settings.delay = int(kDelayMs / 1000);
        state.settings.displayName = 1;
        state.options.fadeMs = kFadeMs;
        state.running = 1;
        platform.pump.setTick(kStart);
        slide("a.jpg");
    }

    void slide(const std::string& path)
    {
        presenter.loadPicture(path.c_str());
        timer.waitAndShow(path);
    }
    platform::scripted::ScriptedEventPump& pump() { return platform.pump; }
    std::vector<RecordingPresenter::FadeFrame> framesOf(const std::string& path) const
    {
        std::vector<RecordingPresenter::FadeFrame> frames;
        for (const auto& frame : presenter.fadeFrames)
            if (frame.path == path)
                frames.push_back(frame);
        return frames;
    }

    platform::scripted::ScriptedPlatform platform;
    ShowState state;
    Journal journal;
    RecordingCaption caption { journal };
    RecordingPresenter presenter { platform.pump, journal };
    SlideTimer timer { state, platform.pump, platform.light, caption, presenter };
};

TEST(SlideFade, FramesRiseFromTheOldSlideToTheNewOneAndTheDelayCountsFromTheEnd)
{
    FadeRig rig;
    rig.slide("b.jpg");
    const std::uint32_t fadeStart = kStart + kFadeMs + kDelayMs;
    const auto frames = rig.framesOf("b.jpg");
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames.front().tick, fadeStart);
    EXPECT_EQ(frames.front().share, 0.0) << "the first frame is the old slide alone";
    bool middleSeen = false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::uint32_t since = frames[i].tick - fadeStart;
        EXPECT_DOUBLE_EQ(frames[i].share, double(since) / kFadeMs) << "frame " << i;
        if (i > 0) {
            EXPECT_EQ(frames[i].tick - frames[i - 1].tick, kFadeFramePeriodMs);
        }
        middleSeen = middleSeen || since == kFadeMs / 2;
    }
    EXPECT_TRUE(middleSeen);
    EXPECT_LT(frames.back().tick, fadeStart + kFadeMs);
    // The end: the new slide alone, and its delay counted from there.
    ASSERT_EQ(rig.presenter.shown.size(), 2u);
    EXPECT_EQ(rig.presenter.shown[1].tick, fadeStart + kFadeMs);
    EXPECT_EQ(rig.timer.shown().lastShowTime, fadeStart + kFadeMs);
    rig.slide("c.jpg");
    EXPECT_EQ(rig.framesOf("c.jpg").front().tick, fadeStart + kFadeMs + kDelayMs);
}

TEST(SlideFade, CaptionChangesAsTheFadeBegins)
{
    FadeRig rig;
    rig.journal.clear();
    rig.caption.paints.clear();
    rig.slide("b.jpg");
    EXPECT_TRUE(inOrder(rig.journal, { "caption hidden", "fade to b.jpg", "show b.jpg" }));
    ASSERT_FALSE(rig.caption.paints.empty());
    EXPECT_EQ(rig.caption.paints.front().text, "b.jpg");
    EXPECT_TRUE(rig.caption.paints.front().visible);
    EXPECT_EQ(rig.caption.paints.size(), 1u) << "the caption is painted once, not again at the end";
}

TEST(SlideFade, NoFadeLengthIsACutWithoutFrames)
{
    FadeRig rig;
    rig.state.options.fadeMs = kNoFade;
    rig.presenter.fadeFrames.clear();
    rig.slide("b.jpg");
    EXPECT_TRUE(rig.presenter.fadeFrames.empty());
    EXPECT_EQ(rig.presenter.shown.back().tick, kStart + kFadeMs + kDelayMs);
}

// A key 100 ms into the second slide's fade.
struct KeyCase {
    const char* name;
    platform::Message key;
    bool running; // after the call
    bool shownAtKey; // the new slide stood alone at the key's tick
    int paused;
    std::string lastCaption; // the caption's last paint
    std::uint32_t captionColour;
};

TEST(SlideFade, AKeyDuringTheFadeActsAtOnce)
{
    constexpr std::uint32_t kIntoFade = 100;
    const KeyCase cases[] = {
        { "Esc ends the show where the fade stands", { platform::kKeyDown, platform::vk::kEscape, 0 }, false,
            false, 0, "b.jpg", kCaptionLightGrey },
        { "w stops too", { platform::kChar, 'w', 0 }, false, false, 0, "b.jpg", kCaptionLightGrey },
        { "Enter completes the fade", { platform::kChar, platform::vk::kEnter, 0 }, true, true, 0, "b.jpg",
            kCaptionLightGrey },
        { "Backspace completes it and puts up the notice",
            { platform::kKeyDown, platform::vk::kBackspace, 0 }, true, true, 0,
            "***** loading previous slide *****", kCaptionLightGrey },
        { "Space pauses on the new slide", { platform::kChar, ' ', 0 }, true, true, 1, "b.jpg", kCaptionRed },
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        FadeRig rig;
        const std::uint32_t fadeStart = kStart + kFadeMs + kDelayMs;
        rig.pump().arriveAt(fadeStart + kIntoFade, c.key);
        rig.slide("b.jpg");
        EXPECT_EQ(rig.state.running != 0, c.running);
        EXPECT_EQ(rig.pump().tickCount(), fadeStart + kIntoFade) << "returns at the key";
        const auto frames = rig.framesOf("b.jpg");
        ASSERT_FALSE(frames.empty());
        EXPECT_LE(frames.back().tick, fadeStart + kIntoFade);
        EXPECT_EQ(rig.presenter.shown.size(), c.shownAtKey ? 2u : 1u);
        if (c.shownAtKey) {
            EXPECT_EQ(rig.presenter.shown.back().tick, fadeStart + kIntoFade);
            EXPECT_EQ(rig.timer.shown().lastShowTime, fadeStart + kIntoFade);
        }
        EXPECT_EQ(rig.state.paused, c.paused);
        EXPECT_EQ(rig.platform.light.presses(), c.paused);
        ASSERT_FALSE(rig.caption.paints.empty());
        EXPECT_EQ(rig.caption.paints.back().text, c.lastCaption);
        EXPECT_EQ(rig.caption.paints.back().colour, c.captionColour);
    }
}

TEST(SlideFade, EnterDuringAFadeEndsTheNextWaitAtOnce)
{
    FadeRig rig;
    const std::uint32_t fadeStart = kStart + kFadeMs + kDelayMs;
    rig.pump().charAt(fadeStart + 50, platform::vk::kEnter);
    rig.slide("b.jpg");
    rig.presenter.decodeMs = 40;
    rig.slide("c.jpg");
    // c's fade begins as soon as it is decoded, not a delay after b.
    EXPECT_EQ(rig.framesOf("c.jpg").front().tick, fadeStart + 50 + 40);
    EXPECT_EQ(rig.presenter.shown.back().path, "c.jpg");
    EXPECT_EQ(rig.presenter.shown.back().tick, fadeStart + 50 + 40 + kFadeMs);
}

TEST(SlideFade, BackspaceDuringAFadeStepsBackAtTheNextWait)
{
    FadeRig rig;
    const std::uint32_t fadeStart = kStart + kFadeMs + kDelayMs;
    rig.pump().keyAt(fadeStart + 50, platform::vk::kBackspace);
    rig.slide("b.jpg");
    EXPECT_EQ(rig.state.goBack, 0) << "b is on the screen: the step back is from b";
    EXPECT_EQ(rig.state.waitArmed, 1);
    // The run loop decodes the next picture; its wait steps back at once,
    // showing nothing, as for a Backspace typed during that decode.
    rig.presenter.decodeMs = 40;
    rig.slide("c.jpg");
    EXPECT_EQ(rig.state.goBack, 1);
    EXPECT_EQ(rig.state.waitArmed, 0);
    EXPECT_TRUE(rig.framesOf("c.jpg").empty());
    EXPECT_EQ(rig.presenter.shown.back().path, "b.jpg");
    EXPECT_EQ(rig.pump().tickCount(), fadeStart + 50 + 40);
    // The step back's slide comes at once and takes the notice away.
    const std::size_t framesBefore = rig.presenter.fadeFrames.size();
    rig.slide("a.jpg");
    ASSERT_GT(rig.presenter.fadeFrames.size(), framesBefore);
    EXPECT_EQ(rig.presenter.fadeFrames[framesBefore].tick, fadeStart + 50 + 40 + 40)
        << "decoded, not waited for";
    EXPECT_EQ(rig.presenter.shown.back().tick, fadeStart + 50 + 40 + 40 + kFadeMs);
    EXPECT_EQ(rig.presenter.shown.back().path, "a.jpg");
    EXPECT_EQ(rig.caption.paints.back().text, "a.jpg");
}

TEST(SlideFade, OtherInputDuringAFadeIsDispatchedAndTheFadeGoesOn)
{
    FadeRig rig;
    const std::uint32_t fadeStart = kStart + kFadeMs + kDelayMs;
    rig.pump().mouseMoveAt(fadeStart + 70);
    rig.pump().keyAt(fadeStart + 90, 'X', 'x');
    rig.slide("b.jpg");
    EXPECT_EQ(rig.presenter.shown.back().tick, fadeStart + kFadeMs);
    EXPECT_EQ(rig.platform.pump.dispatched().size(), 3u) << "the move, the key and its character";
    for (const auto& frame : rig.framesOf("b.jpg"))
        EXPECT_EQ((frame.tick - fadeStart) % kFadeFramePeriodMs, 0u) << "input does not move the frames";
}

TEST(SlideFade, ARemoteStepDuringAFadeActsAsItsKey)
{
    struct Case {
        const char* name;
        RemoteStep step;
        bool running;
        int paused;
        std::size_t shown; // slides put up alone
    };
    const Case cases[] = {
        { "next completes the fade", RemoteStep::Next, true, 0, 2 },
        { "pause completes it and pauses", RemoteStep::PauseToggle, true, 1, 2 },
        { "stop ends the show where the fade stands", RemoteStep::Stop, false, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FadeRig rig;
        const std::uint32_t fadeStart = kStart + kFadeMs + kDelayMs;
        bool sent = false;
        rig.pump().onWait = [&](std::uint32_t tick) {
            if (tick >= fadeStart + 100 && !std::exchange(sent, true))
                rig.timer.remoteStep(c.step);
        };
        rig.slide("b.jpg");
        EXPECT_EQ(rig.state.running != 0, c.running);
        EXPECT_EQ(rig.state.paused, c.paused);
        EXPECT_EQ(rig.presenter.shown.size(), c.shown);
        // The step comes with the wait that starts at +112 and acts as it ends.
        EXPECT_EQ(rig.pump().tickCount(), fadeStart + 8 * kFadeFramePeriodMs);
    }
}

TEST(SlideFade, AStopRequestDuringAFadeEndsIt)
{
    FadeRig rig;
    const std::uint32_t fadeStart = kStart + kFadeMs + kDelayMs;
    rig.pump().onWait = [&](std::uint32_t tick) {
        if (tick >= fadeStart + 100)
            rig.timer.requestStop();
    };
    rig.slide("b.jpg");
    EXPECT_EQ(rig.state.running, 0);
    EXPECT_EQ(rig.presenter.shown.size(), 1u);
    EXPECT_LT(rig.pump().tickCount(), fadeStart + kFadeMs);
}

TEST(SlideFade, SlowFramesComeLaterWithoutLengtheningTheFade)
{
    FadeRig rig;
    rig.presenter.paintMs = 40; // each frame takes longer than a frame period
    rig.slide("b.jpg");
    const auto frames = rig.framesOf("b.jpg");
    const std::uint32_t fadeStart = frames.front().tick;
    ASSERT_GE(frames.size(), 3u);
    for (std::size_t i = 2; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].tick - frames[i - 1].tick, 41u) << "painted, then the shortest wait";
        EXPECT_DOUBLE_EQ(frames[i].share, double(frames[i].tick - fadeStart) / kFadeMs);
    }
    // The last frame ends past the fade's length; the slide follows it at once.
    EXPECT_LE(rig.presenter.shown.back().tick - fadeStart, kFadeMs + 41);
}

} // namespace
