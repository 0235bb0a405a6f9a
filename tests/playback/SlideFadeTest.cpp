/*
 * Drives the wait between two slides with scripted time and checks the fade that ends it: when its
 * frames fall, how much of the new slide they hold, and what keys, remote steps and stop requests
 * do in the middle of it. Each test starts from a rig whose first slide is already up, scripts
 * input for a tick inside the second slide's fade, then calls slide, which returns once that wait
 * is over. The presenter, caption and timer keep what happened, with ticks, and the tests compare
 * those records. Some effects show only in the wait after, so several tests run a third slide too.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PlaybackDoubles.h"
#include "WaitDoubles.h"
#include "playback/FadeTimeline.h"
#include "playback/SlideTimer.h"

namespace {

using namespace playback_test;

constexpr std::uint32_t kStart = 1000; // the tick at which the first slide's fade begins
// With a period of 320 / 20 = 16 ms, the tenth step lands on 160 ms, exactly half the fade.
constexpr std::uint32_t kFadeMs = 320; // twenty frame periods: a frame falls on the middle
constexpr std::uint32_t kDelayMs = 5000;

// The wait with a fade of kFadeMs, a show running with display names on, the
// first slide "a.jpg" faded in from kStart.
struct FadeRig : WaitDoubles {
    // The settings, the running flag and the tick must be in place before slide, because the first
    // fade starts from them. It runs from 1000 to 1320, so with the 5000 ms delay the second
    // slide's fade begins at 6320, the fadeStart of the tests below.
    FadeRig()
    {
        state.settings.delay = int(kDelayMs / 1000);
        state.settings.displayName = 1;
        state.options.fadeMs = kFadeMs;
        state.running = 1;
        platform.pump.setTick(kStart);
        slide("a.jpg");
    }

    // The presenter keeps the frames of all fades in one list, the first slide's included, so a
    // test picks out the ones of its own slide. Their order is kept.
    std::vector<RecordingPresenter::FadeFrame> framesOf(const std::string& path) const
    {
        std::vector<RecordingPresenter::FadeFrame> frames;
        for (const auto& frame : presenter.fadeFrames)
            if (frame.path == path)
                frames.push_back(frame);
        return frames;
    }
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
        // The share follows from the time since the fade began, not from the frame's number: 160
        // ms in, it is 160 / 320 = 0.5.
        EXPECT_DOUBLE_EQ(frames[i].share, double(since) / kFadeMs) << "frame " << i;
        if (i > 0) {
            EXPECT_EQ(frames[i].tick - frames[i - 1].tick, kFadeFramePeriodMs);
        }
        middleSeen = middleSeen || since == kFadeMs / 2;
    }
    EXPECT_TRUE(middleSeen);
    // No frame falls on the end itself. In steps of 16 ms the last can be at +304 with a share of
    // 0.95; at +320 the slide is shown alone instead.
    EXPECT_LT(frames.back().tick, fadeStart + kFadeMs);
    // The end: the new slide alone, and its delay counted from there.
    ASSERT_EQ(rig.presenter.shown.size(), 2u);
    EXPECT_EQ(rig.presenter.shown[1].tick, fadeStart + kFadeMs);
    // The next delay counts from 6320 + 320 = 6640, so c's fade begins at 11640. Counting from the
    // start of b's fade would cut b's time alone on the screen by the fade's length.
    EXPECT_EQ(rig.timer.shown().lastShowTime, fadeStart + kFadeMs);
    rig.slide("c.jpg");
    EXPECT_EQ(rig.framesOf("c.jpg").front().tick, fadeStart + kFadeMs + kDelayMs);
}

TEST(SlideFade, CaptionChangesAsTheFadeBegins)
{
    FadeRig rig;
    // The rig has already put up a.jpg, so its entries are dropped to leave only what b causes.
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
    // The rig's first slide did fade, before the length was changed. Its frames are cleared here,
    // and its 320 ms still count in the tick expected below.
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
    // Also the number of light presses expected, since pausing presses the light once.
    int paused;
    std::string lastCaption; // the caption's last paint
    std::uint32_t captionColour;
};

TEST(SlideFade, AKeyDuringTheFadeActsAtOnce)
{
    constexpr std::uint32_t kIntoFade = 100;
    // The keys come in both forms the wait has to understand: Esc and Backspace as key-down
    // messages, w, Enter and Space as characters.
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
        // +100 lies between the frames at +96 and +112, so the key has to break the wait for a
        // frame rather than be picked up at the next one.
        rig.pump().arriveAt(fadeStart + kIntoFade, c.key);
        rig.slide("b.jpg");
        EXPECT_EQ(rig.state.running != 0, c.running);
        EXPECT_EQ(rig.pump().tickCount(), fadeStart + kIntoFade) << "returns at the key";
        const auto frames = rig.framesOf("b.jpg");
        ASSERT_FALSE(frames.empty());
        EXPECT_LE(frames.back().tick, fadeStart + kIntoFade);
        // a.jpg is always the first entry. A step that completes the fade adds b, while a stop
        // leaves b only in the fade frames.
        EXPECT_EQ(rig.presenter.shown.size(), c.shownAtKey ? 2u : 1u);
        if (c.shownAtKey) {
            // Completing early moves the start of b's delay as well: it counts from the key at
            // 6420, not from the planned end at 6640.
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

// What the wait left behind after a step 100 ms into b's fade, and after the
// slide that followed it (unless the step paused the show).
struct StepOutcome {
    int running;
    // Taken, like running, as b's call returns; the other fields are read after c has had its
    // turn.
    std::uint32_t returnTick;
    std::vector<std::string> shownPaths;
    std::vector<std::uint32_t> shownTicks;
    int paused;
    int lightPresses;
    std::string lastCaption;
    std::uint32_t captionColour;
    int goBack;
};

// Runs b with one step arranged 100 ms into its fade and gathers the result, so that a key and a
// remote step can be compared field by field. arrange gets the rig and the absolute tick, 6420,
// and is called before slide because the input has to be scripted by then.
template <typename Arrange> StepOutcome outcomeOfAStepIntoTheFade(Arrange arrange)
{
    constexpr std::uint32_t kIntoFade = 100;
    FadeRig rig;
    arrange(rig, kStart + kFadeMs + kDelayMs + kIntoFade);
    rig.slide("b.jpg");
    StepOutcome outcome { rig.state.running, rig.pump().tickCount(), {}, {}, 0, 0, {}, 0, 0 };
    // A paused show's next wait lasts until a key: nothing follows it here.
    if (!rig.state.paused) {
        // What a step leaves for later shows only here: after Enter the next wait ends at once,
        // after Backspace it sets goBack. The 40 ms of decoding keep c's ticks apart from the tick
        // of the step.
        rig.presenter.decodeMs = 40;
        rig.slide("c.jpg");
    }
    outcome.shownPaths = rig.presenter.shownPaths();
    outcome.shownTicks = rig.presenter.shownTicks();
    outcome.paused = rig.state.paused;
    outcome.lightPresses = rig.platform.light.presses();
    outcome.lastCaption = rig.caption.paints.empty() ? "" : rig.caption.paints.back().text;
    outcome.captionColour = rig.caption.paints.empty() ? 0 : rig.caption.paints.back().colour;
    outcome.goBack = rig.state.goBack;
    return outcome;
}

// A remote step reaches the wait as a posted message whose handler hands it
// over; during a fade it must act then, as its key does, not at the next wait.
TEST(SlideFade, ARemoteStepDuringAFadeLeavesWhatItsKeyLeaves)
{
    const struct {
        RemoteStep step;
        platform::Message key;
    } cases[] = {
        { RemoteStep::Stop, { platform::kKeyDown, platform::vk::kEscape, 0 } },
        { RemoteStep::Next, { platform::kChar, platform::vk::kEnter, 0 } },
        { RemoteStep::Previous, { platform::kKeyDown, platform::vk::kBackspace, 0 } },
        { RemoteStep::PauseToggle, { platform::kChar, ' ', 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        const StepOutcome byKey = outcomeOfAStepIntoTheFade(
            [&](FadeRig& rig, std::uint32_t at) { rig.pump().arriveAt(at, c.key); });
        const StepOutcome byRemote = outcomeOfAStepIntoTheFade([&](FadeRig& rig, std::uint32_t at) {
            rig.pump().arriveAt(at, platform::Message { platform::kPosted, 0, 0 });
            // This runs inside slide, after the arranging lambda has returned. The rig it refers
            // to belongs to the helper and is still alive then, and the step is copied.
            rig.pump().onDispatch = [&rig, step = c.step](const platform::Message& message) {
                if (message.kind == platform::kPosted)
                    rig.timer.remoteStep(step);
            };
        });
        // Equality with the key alone would also hold if both came late, so the tick is checked
        // against its number as well.
        EXPECT_EQ(byRemote.returnTick, kStart + kFadeMs + kDelayMs + 100) << "the fade ends at the step";
        EXPECT_EQ(byRemote.running, byKey.running);
        EXPECT_EQ(byRemote.returnTick, byKey.returnTick);
        EXPECT_EQ(byRemote.shownPaths, byKey.shownPaths);
        EXPECT_EQ(byRemote.shownTicks, byKey.shownTicks);
        EXPECT_EQ(byRemote.paused, byKey.paused);
        EXPECT_EQ(byRemote.lightPresses, byKey.lightPresses);
        EXPECT_EQ(byRemote.lastCaption, byKey.lastCaption);
        EXPECT_EQ(byRemote.captionColour, byKey.captionColour);
        EXPECT_EQ(byRemote.goBack, byKey.goBack);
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
    // The step back is kept pending here across the decode; the next wait takes it, setting goBack
    // and clearing this flag.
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
    // The index is used because framesOf would also return the fade of a.jpg from the rig's
    // constructor. The tick is 6370 plus two decodes of 40 ms, 6450.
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
    // The inputs at +70 and +90 fall between frames. A wait that began a whole period again after
    // the move would put the next frame at +86 instead of +80.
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
        // Here the step comes from within a wait, with no message to break it, so it takes effect
        // only when that wait runs out. exchange returns the old value of sent, which lets the
        // first wait at or after +100 send the step and keeps later ones from repeating it.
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
    // Nothing limits this to one call: each wait from +100 on asks again, and repeating the
    // request must do no harm.
    rig.pump().onWait = [&](std::uint32_t tick) {
        if (tick >= fadeStart + 100)
            rig.timer.requestStop();
    };
    rig.slide("b.jpg");
    EXPECT_EQ(rig.state.running, 0);
    // Only a.jpg: a stop leaves the fade where it is and does not put b up alone.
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
        // 40 ms of painting have already used up the 16 ms period, so only a wait of 1 ms follows.
        // The loop starts at 2 and leaves the first interval unchecked.
        EXPECT_EQ(frames[i].tick - frames[i - 1].tick, 41u) << "painted, then the shortest wait";
        EXPECT_DOUBLE_EQ(frames[i].share, double(frames[i].tick - fadeStart) / kFadeMs);
    }
    // The last frame ends past the fade's length; the slide follows it at once.
    EXPECT_LE(rig.presenter.shown.back().tick - fadeStart, kFadeMs + 41);
}

} // namespace
