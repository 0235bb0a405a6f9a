/*
 * Runs the wait between slides against a scripted message pump and clock, and checks when the next
 * picture appears, which messages reach their window and what state is left behind. TimerRig puts
 * a first slide on the screen at kStart, which arms the wait. A test then scripts messages at
 * absolute ticks and calls slide(), which decodes, waits and shows in one call, so the messages
 * must be queued before it. Results are read afterwards from the presenter's shown list, the
 * pump's record of waits and dispatches, the caption's paints and the ShowState that the timer
 * shares with the test.
 */
#include "playback/SlideTimer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PlaybackDoubles.h"
#include "WaitDoubles.h"

namespace {

using namespace playback_test;
using platform::Message;

constexpr std::uint32_t kStart = 1000; // the tick at which the first slide is shown

// The wait with its doubles, a show running, the first slide "a.bmp" on the
// screen at kStart.
struct TimerRig : WaitDoubles {
    // The order matters: running must be set before slide(), because a stopped show puts nothing
    // on the screen, and the clock must stand at kStart so that lastShowTime gets that value. This
    // first slide() does not wait, so a test starts with an empty list of waits.
    explicit TimerRig(int delay = 5, bool displayName = false)
    {
        state.settings.delay = delay;
        state.settings.displayName = displayName ? 1 : 0;
        state.running = 1;
        pump().setTick(kStart);
        slide("a.bmp");
    }

    std::uint32_t now() { return pump().tickCount(); }

    // Decodes path, taking decodeMs on the clock, then waits and shows it.
    void slide(const std::string& path, std::uint32_t decodeMs = 0)
    {
        // Set on each call, so a slow decode in one step does not carry over to a later slide()
        // that leaves the argument out.
        presenter.decodeMs = decodeMs;
        WaitDoubles::slide(path);
    }

    // The timeouts as the timer asked for them, in order, not the time that passed: a message can
    // end a wait early. Their number also tells how often the timer went back to sleep.
    std::vector<std::uint32_t> timeouts() const
    {
        std::vector<std::uint32_t> result;
        for (const auto& wait : platform.pump.waits())
            result.push_back(wait.timeoutMs);
        return result;
    }

    // Compares kind and code but not the character, so a key that was passed on matches whatever
    // character it carries. A key and the character it produces differ in kind and are told apart.
    bool dispatched(const Message& message) const
    {
        for (const Message& sent : platform.pump.dispatched()) {
            if (sent.kind == message.kind && sent.code == message.code)
                return true;
        }
        return false;
    }
};

// A nonzero character is what the pump delivers as a separate character message once the key
// itself has been dispatched. With 0 no character follows, which lets the key table tell keys that
// act themselves from keys that act through their character.
Message keyDown(std::uint32_t code, std::uint32_t character = 0)
{
    return Message { platform::kKeyDown, code, character };
}

// A character arriving without a key before it; here the code field holds the character, not a key
// code.
Message character(std::uint32_t code)
{
    return Message { platform::kChar, code, 0 };
}

// Nothing has armed the wait yet, so the slide appears at the tick it was asked for. Showing it
// sets waitArmed, and that is what makes the next call wait.
TEST(SlideTimer, FirstSlideOfAShowIsShownWithoutWaiting)
{
    TimerRig rig;
    EXPECT_TRUE(rig.platform.pump.waits().empty());
    EXPECT_EQ(rig.presenter.shownTicks(), std::vector<std::uint32_t> { kStart });
    EXPECT_EQ(rig.timer.shown().lastShowTime, kStart);
    EXPECT_EQ(rig.timer.shown().currentSlideName.str(), "a.bmp");
    EXPECT_EQ(rig.state.waitArmed, 1);
}

struct TimingCase {
    const char* name;
    int delay;
    std::uint32_t decodeMs;
    // Counted from the start of the wait, which is after decoding, not from the last slide.
    std::optional<std::uint32_t> mouseMoveIntoWaitMs;
    std::uint32_t expectedGapMs; // from one slide on the screen to the next
    // The timeout of each wait in order. With a 5 s delay and 1200 ms of decoding the first is
    // 5000 - 1200 = 3800; a move 1000 ms later leaves 5000 - 2200 = 2800 for the second.
    std::vector<std::uint32_t> expectedTimeouts;
};

// Where decoding has used up the delay, the first wait still lasts 10 ms so that pending messages
// get read. A 2 s delay after 2500 ms of decoding gives a gap of 2510. If a move wakes that wait
// after 5 ms, the time left is already negative and no second wait follows, hence 2505 and a
// single timeout.
TEST(SlideTimer, DelayIsCountedFromTheLastSlideWhateverDecodingAndMouseDo)
{
    const TimingCase cases[] = {
        { "decoding absorbed by the delay", 5, 1200, std::nullopt, 5000, { 3800 } },
        { "a mouse move neither shortens nor lengthens", 5, 1200, 1000, 5000, { 3800, 2800 } },
        { "decoding longer than the delay: 10 ms floor", 2, 2500, std::nullopt, 2510, { 10 } },
        { "the floor is for the first wait only", 2, 2500, 5, 2505, { 10 } },
        { "delay 0", 0, 0, std::nullopt, 10, { 10 } },
        { "delay 0 after a slow decode", 0, 300, std::nullopt, 310, { 10 } },
        { "delay 999", 999, 0, std::nullopt, 999000, { 999000 } },
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimerRig rig(c.delay);
        // Moves the offset onto the pump's absolute clock: 1000 + 1200 + 1000 = tick 3200 for the
        // second case.
        if (c.mouseMoveIntoWaitMs)
            rig.pump().mouseMoveAt(kStart + c.decodeMs + *c.mouseMoveIntoWaitMs);
        rig.slide("b.bmp", c.decodeMs);
        ASSERT_EQ(rig.presenter.shown.size(), 2u);
        EXPECT_EQ(rig.presenter.shown[1].tick - kStart, c.expectedGapMs);
        EXPECT_EQ(rig.timeouts(), c.expectedTimeouts);
        for (const auto& wait : rig.platform.pump.waits()) {
            EXPECT_EQ(wait.wakeMask, 0xFFu);
        }
        // Waking the wait must not swallow the move; it still has to reach its window.
        if (c.mouseMoveIntoWaitMs) {
            EXPECT_TRUE(rig.dispatched(Message { platform::kMouseMove, 0, 0 }));
        }
    }
}

// The delay keeps running during a pause. Paused at 3000 and resumed at 4000, the slide has been
// up for 4000 of its 5000 ms, so 1000 are left; resumed at 13000, nothing is left and the next
// slide appears at that tick.
TEST(SlideTimer, PauseHoldsTheSlideAndResumeWaitsOnlyWhatIsLeft)
{
    struct Case {
        const char* name;
        std::uint32_t pauseAt, resumeAt; // since the slide on the screen was shown
        std::uint32_t expectedGapMs;
    };
    const Case cases[] = {
        { "resumed 10 s later: the delay is long over", 3000, 13000, 13000 },
        { "resumed 1 s later: the last second is still waited", 3000, 4000, 5000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerRig rig(5);
        rig.pump().charAt(kStart + c.pauseAt, ' ');
        rig.pump().charAt(kStart + c.resumeAt, ' ');
        rig.slide("b.bmp");
        ASSERT_EQ(rig.presenter.shown.size(), 2u);
        EXPECT_EQ(rig.presenter.shown[1].tick - kStart, c.expectedGapMs);
        EXPECT_EQ(rig.state.paused, 0);
        // One press to light the indicator at the pause and one to put it out at the resume.
        EXPECT_EQ(rig.platform.light.presses(), 2);
    }
}

// The 10 ms floor applies to the first wait alone, so later timeouts go below zero. At 2505 ms the
// rest is 2000 - 2505 = -505, passed as 4294966791; at 3000 ms it is -1000, passed as 4294966296.
// Such a timeout is about 49 days, so in practice a message is what ends the wait.
TEST(SlideTimer, PausedAfterTheTimeRanOutWaitsOnlyForMessages)
{
    TimerRig rig(2);
    const std::uint32_t waitStart = kStart + 2500;
    rig.pump().charAt(waitStart + 5, ' '); // 505 ms past the delay
    rig.pump().mouseMoveAt(kStart + 3000); // 1000 ms past it
    rig.pump().charAt(kStart + 4000, ' ');
    rig.slide("b.bmp", 2500);
    // A remaining time of -r ms is passed as the unsigned 2^32 - r, and every
    // message recomputes it.
    EXPECT_EQ(rig.timeouts(), (std::vector<std::uint32_t> { 10, 4294966791u, 4294966296u }));
    EXPECT_EQ(rig.presenter.shownTicks().back(), kStart + 4000);
}

TEST(SlideTimer, ElapsedTimeIsModularAndNeverNegative)
{
    {
        SCOPED_TRACE("the tick counter wraps: 0xFFFFFF00 to 0x00000100 is 512 ms");
        // WaitDoubles is used directly because TimerRig would show the first slide at kStart, and
        // this case needs it just before the counter wraps. The 512 ms of decoding leave 1000 -
        // 512 = 488.
        WaitDoubles rig;
        rig.state.settings.delay = 1;
        rig.state.running = 1;
        rig.pump().setTick(0xFFFFFF00u);
        rig.slide("a.bmp");
        rig.presenter.decodeMs = 512;
        rig.slide("b.bmp");
        ASSERT_EQ(rig.pump().waits().size(), 1u);
        EXPECT_EQ(rig.pump().waits()[0].startTick, 0x100u);
        EXPECT_EQ(rig.pump().waits()[0].timeoutMs, 488u);
        EXPECT_EQ(rig.presenter.shownTicks().back(), 0x100u + 488u);
    }
    {
        SCOPED_TRACE("a clock behind the last slide counts its distance as elapsed");
        TimerRig rig(1);
        // The clock is set back 300 ms after the first slide. A plain unsigned difference would be
        // 2^32 - 300, far past the delay; taken as a distance of 300 it leaves 1000 - 300 = 700.
        rig.pump().setTick(kStart - 300);
        rig.slide("b.bmp");
        EXPECT_EQ(rig.timeouts(), std::vector<std::uint32_t> { 700 });
    }
}

// A failed wait counts as the end of the delay, so a running show moves on at once instead of
// retrying. In a paused show the failure must not release the slide, and the timer waits again.
TEST(SlideTimer, FailedWaitEndsTheDelayUnlessPaused)
{
    {
        SCOPED_TRACE("running");
        TimerRig rig(5);
        rig.pump().failNextWait();
        rig.slide("b.bmp", 100);
        EXPECT_EQ(rig.presenter.shownTicks().back(), kStart + 100);
    }
    {
        SCOPED_TRACE("paused: the wait goes on until the resume");
        TimerRig rig(5);
        // Set directly rather than by a key, so the failing wait is the first one and already
        // finds the show paused. The Space at 7000 resumes it, by then past the 5000 ms delay, and
        // the slide appears at that tick.
        rig.state.paused = 1;
        rig.pump().failNextWait();
        rig.pump().charAt(kStart + 7000, ' ');
        rig.slide("b.bmp", 100);
        EXPECT_EQ(rig.presenter.shownTicks().back(), kStart + 7000);
    }
}

// What a message does to the show, as opposed to whether it reached its window: a pause character
// does both, while Enter as a character acts and is swallowed.
enum class Effect { Stop, Next, Previous, Pause, None };

struct KeyCase {
    const char* name;
    Message message;
    Effect effect;
    bool dispatched; // the message itself reached its window
};

// Each message arrives 1 s into a 5 s wait for slide b. An Esc much later ends
// a wait left paused.
TEST(SlideTimer, KeyTable)
{
    using namespace platform::vk;
    const KeyCase cases[] = {
        { "Esc key", keyDown(kEscape, 27), Effect::Stop, false },
        { "Esc character", character(27), Effect::Stop, false },
        { "Pause key", keyDown(kPause), Effect::Stop, false },
        { "Ctrl+S character", character(19), Effect::Stop, false },
        { "F8 key", keyDown(kF8), Effect::Stop, false },
        { "w character", character('w'), Effect::Stop, false },
        { "W key, stopping through its character w", keyDown('W', 'w'), Effect::Stop, true },
        { "Enter character", character(13), Effect::Next, false },
        { "Enter key without a character", keyDown(kEnter), Effect::None, true },
        { "Enter key, acting through its character", keyDown(kEnter, 13), Effect::Next, true },
        { "Backspace key", keyDown(kBackspace, 8), Effect::Previous, false },
        { "Ctrl+H character", character(8), Effect::Previous, false },
        { "p character", character('p'), Effect::Pause, true },
        { "P character", character('P'), Effect::Pause, true },
        { "Space character", character(' '), Effect::Pause, true },
        { "Space key, acting through its character", keyDown(kSpace, ' '), Effect::Pause, true },
        { "P key without a character", keyDown('P'), Effect::None, true },
        { "F1 key (code 112)", keyDown(kF1), Effect::None, true },
        { "Esc released", Message { platform::kKeyUp, kEscape, 0 }, Effect::None, true },
        { "Alt+Esc", Message { platform::kSysKeyDown, kEscape, 0 }, Effect::None, true },
        { "Scroll Lock key", keyDown(kScrollLock), Effect::None, true },
        { "x character", character('x'), Effect::None, true },
        { "mouse move", Message { platform::kMouseMove, 0, 0 }, Effect::None, true },
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimerRig rig(5);
        // At 1 s of 5 the outcomes can be told apart by the clock: Next shows the slide at 1000
        // ms, None leaves it at 5000, and Stop and Previous show nothing.
        rig.pump().arriveAt(kStart + 1000, c.message);
        rig.pump().keyAt(kStart + 60000, kEscape);
        rig.slide("b.bmp");

        const auto& shown = rig.presenter.shown;
        EXPECT_EQ(rig.dispatched(c.message), c.dispatched);
        EXPECT_EQ(rig.state.paused, c.effect == Effect::Pause ? 1 : 0);
        EXPECT_EQ(rig.platform.light.presses(), c.effect == Effect::Pause ? 1 : 0);
        EXPECT_EQ(rig.state.goBack, c.effect == Effect::Previous ? 1 : 0);
        // Stepping back disarms the wait so that the target picture can appear without a delay.
        // The other effects leave it armed, a stop included.
        EXPECT_EQ(rig.state.waitArmed, c.effect == Effect::Previous ? 0 : 1);
        switch (c.effect) {
        // Both end with the show stopped and the first slide still up, Pause because the Esc at 60
        // s stops it. The paused flag and the light, checked above, tell them apart, and they show
        // that stopping does not clear a pause.
        case Effect::Stop:
        case Effect::Pause: // paused until the late Esc
            EXPECT_EQ(rig.state.running, 0);
            EXPECT_EQ(shown.size(), 1u);
            EXPECT_EQ(rig.timer.shown().lastShowTime, kStart);
            break;
        case Effect::Next:
            EXPECT_EQ(rig.state.running, 1);
            // Has to be an ASSERT because shown[1] is read next. A failure leaves the whole test,
            // so the table's later rows are not run.
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[1].tick, kStart + 1000);
            break;
        case Effect::Previous:
            EXPECT_EQ(rig.state.running, 1);
            EXPECT_EQ(shown.size(), 1u);
            break;
        case Effect::None:
            EXPECT_EQ(rig.state.running, 1);
            ASSERT_EQ(shown.size(), 2u);
            EXPECT_EQ(shown[1].tick, kStart + 5000);
            break;
        }
    }
}

// All three messages arrive at the same tick. The timer takes them one at a time and looks at the
// result in between, so the Enter behind the Esc cannot still bring up the next slide.
TEST(SlideTimer, StopLeavesLaterMessagesInTheQueue)
{
    TimerRig rig(5);
    rig.pump().keyAt(kStart + 1000, platform::vk::kEscape, 27);
    rig.pump().arriveAt(kStart + 1000, character('x'));
    rig.pump().arriveAt(kStart + 1000, character(13));
    rig.slide("b.bmp");
    EXPECT_EQ(rig.state.running, 0);
    // The x and the Enter. The Esc key was swallowed, so its own character 27 was never produced
    // and does not count here.
    EXPECT_EQ(rig.pump().queuedCount(), 2u);
    EXPECT_TRUE(rig.pump().dispatched().empty());
    EXPECT_EQ(rig.state.waitArmed, 1);
}

// The Esc comes at 500 ms, halfway through decoding. Input that is already queued ends the wait in
// the tick it starts, so the decoded slide is dropped without being shown.
TEST(SlideTimer, KeysPressedWhileDecodingAreReadByTheNextWaitAtOnce)
{
    TimerRig rig(5);
    rig.pump().keyAt(kStart + 500, platform::vk::kEscape, 27);
    rig.slide("b.bmp", 1000);
    ASSERT_EQ(rig.pump().waits().size(), 1u);
    EXPECT_EQ(rig.pump().waits()[0].startTick, rig.pump().waits()[0].endTick);
    EXPECT_EQ(rig.state.running, 0);
    EXPECT_EQ(rig.presenter.shown.size(), 1u);
}

// Enter releases one slide and leaves the pause, the light and the red in place. The slide after
// it is then held well past its 5 s delay, until the next Enter.
TEST(SlideTimer, EnterWhilePausedShowsTheNextSlideAndStaysPaused)
{
    for (const bool displayName : { false, true }) {
        SCOPED_TRACE(displayName ? "display names on" : "display names off");
        TimerRig rig(5, displayName);
        rig.pump().charAt(kStart + 1000, ' ');
        rig.pump().charAt(kStart + 2000, 13);
        rig.slide("B.bmp");
        EXPECT_EQ(rig.presenter.shownTicks().back(), kStart + 2000);
        EXPECT_EQ(rig.state.paused, 1);
        EXPECT_TRUE(rig.platform.light.lit());
        if (displayName) {
            // The new slide's path, still in the pause colour.
            ASSERT_FALSE(rig.caption.paints.empty());
            // Captions show the path in lower case, so B.bmp reads b.bmp.
            EXPECT_EQ(rig.caption.paints.back().text, "b.bmp");
            EXPECT_EQ(rig.caption.paints.back().colour, kCaptionRed);
            EXPECT_TRUE(rig.caption.visible);
        } else {
            EXPECT_FALSE(rig.caption.visible); // the marker goes with the old slide
        }

        // Still paused: the next slide waits for Enter, however long.
        rig.pump().charAt(kStart + 90000, 13);
        rig.slide("c.bmp");
        EXPECT_EQ(rig.presenter.shownTicks().back(), kStart + 90000);
    }
}

TEST(SlideTimer, PauseMarkerAndColours)
{
    struct Case {
        bool displayName;
        std::string pausedText;
        bool visibleAfterResume;
    };
    const Case cases[] = {
        { true, "show\\beach.jpg", true },
        { false, "** pause enabled **", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pausedText);
        TimerRig rig(5, c.displayName);
        // Both keys are queued before the slide they are meant for: that slide appears at 5000, so
        // the pause falls 1 s and the resume 2 s into the wait that follows.
        rig.pump().charAt(kStart + 6000, 'p');
        rig.pump().charAt(kStart + 7000, 'P');
        rig.slide("Show\\Beach.JPG");
        // Taken after the slide's own caption work, so that paints[before] is the one made by the
        // pause and the next, if there is one, the one made by the resume.
        const std::size_t before = rig.caption.paints.size();
        rig.pump().arriveAt(kStart + 8000, character(13));
        // Called directly, without decoding. The Enter at 8000 is 3 s after the last slide and
        // ends the wait.
        rig.timer.waitAndShow("c.bmp");

        ASSERT_GT(rig.caption.paints.size(), before);
        const RecordingCaption::Paint& paused = rig.caption.paints[before];
        EXPECT_EQ(paused.text, c.pausedText);
        EXPECT_EQ(paused.colour, kCaptionRed);
        EXPECT_TRUE(paused.visible);
        if (c.visibleAfterResume) {
            ASSERT_GT(rig.caption.paints.size(), before + 1);
            const RecordingCaption::Paint& resumed = rig.caption.paints[before + 1];
            EXPECT_EQ(resumed.text, "show\\beach.jpg");
            EXPECT_EQ(resumed.colour, kCaptionLightGrey);
            EXPECT_TRUE(resumed.visible);
        } else {
            // With names off, resuming hides the bar and sets its colour back without painting,
            // and the next slide adds no paint either, so the pause accounts for the only one.
            EXPECT_EQ(rig.caption.paints.size(), before + 1);
            EXPECT_EQ(rig.caption.colour, kCaptionLightGrey);
        }
        EXPECT_EQ(rig.platform.light.presses(), 2);
    }
}

// What the caption bar holds at each mouse move of a paused and resumed
// wait: the bar stays up, in red, for as long as the show is paused, and
// with display names off it goes the moment the show resumes.
TEST(SlideTimer, CaptionWhilePausedAndAfterTheResume)
{
    struct Seen {
        bool visible;
        // Hiding the bar does not clear its text, so the hidden bar after a resume still holds the
        // marker.
        std::string text;
        std::uint32_t colour;
    };
    struct Case {
        const char* name;
        bool displayName;
        // An absolute tick, kStart included, unlike the offsets in the timing table.
        std::optional<std::uint32_t> backspaceAt; // while paused
        std::vector<Seen> seen; // at the moves 1.5 s and 3.5 s after the slide
    };
    const std::string notice = "***** loading previous slide *****";
    const Case cases[] = {
        { "names off: the marker, then no bar", false, std::nullopt,
            { { true, "** pause enabled **", kCaptionRed },
                { false, "** pause enabled **", kCaptionLightGrey } } },
        { "names on: the path in red, then in grey", true, std::nullopt,
            { { true, "a.bmp", kCaptionRed }, { true, "a.bmp", kCaptionLightGrey } } },
        { "Backspace while paused: the notice keeps the red", false, kStart + 2500,
            { { true, "** pause enabled **", kCaptionRed } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerRig rig(5, c.displayName);
        rig.pump().charAt(kStart + 1000, ' ');
        rig.pump().arriveAt(kStart + 1500, Message { platform::kMouseMove, 0, 0 });
        if (c.backspaceAt)
            rig.pump().keyAt(*c.backspaceAt, platform::vk::kBackspace, 8);
        rig.pump().charAt(kStart + 3000, ' ');
        rig.pump().arriveAt(kStart + 3500, Message { platform::kMouseMove, 0, 0 });
        std::vector<Seen> seen;
        // Takes its snapshot inside the wait, while the move is being dispatched. After slide()
        // returns, the caption already belongs to the next slide.
        rig.pump().onDispatch = [&](const Message& message) {
            if (message.kind == platform::kMouseMove)
                seen.push_back({ rig.caption.visible, rig.caption.text, rig.caption.colour });
        };
        rig.slide("b.bmp");
        // Two moves are scripted, but Backspace at 2500 ends the wait before the second Space and
        // the move at 3500 are read, so that case expects one entry.
        ASSERT_EQ(seen.size(), c.seen.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].visible, c.seen[i].visible);
            EXPECT_EQ(seen[i].text, c.seen[i].text);
            EXPECT_EQ(seen[i].colour, c.seen[i].colour);
        }
        if (c.backspaceAt) {
            ASSERT_FALSE(rig.caption.paints.empty());
            EXPECT_EQ(rig.caption.paints.back().text, notice);
            EXPECT_EQ(rig.caption.paints.back().colour, kCaptionRed);
            EXPECT_TRUE(rig.caption.paints.back().visible);
            EXPECT_EQ(rig.state.paused, 1);
        }
    }
}

// The step back takes two calls. The first ends the wait at 1000, shows the notice in place of
// b.bmp and sets goBack with the wait disarmed. The second shows the target as soon as it is
// decoded, at 1000 + 300 = 1300, then clears goBack and, with names off, hides the notice.
TEST(SlideTimer, BackspaceShowsTheNoticeUntilTheStepBackSlideIsShown)
{
    TimerRig rig(5);
    rig.pump().keyAt(kStart + 1000, platform::vk::kBackspace, 8);
    rig.slide("b.bmp");
    ASSERT_FALSE(rig.caption.paints.empty());
    EXPECT_EQ(rig.caption.paints.back().text, "***** loading previous slide *****");
    EXPECT_EQ(rig.caption.paints.back().colour, kCaptionLightGrey);
    EXPECT_TRUE(rig.caption.visible);
    EXPECT_EQ(rig.state.goBack, 1);
    EXPECT_EQ(rig.state.waitArmed, 0);
    EXPECT_EQ(rig.presenter.shown.size(), 1u);

    // The run loop decodes the target picture; it is shown at once.
    rig.slide("e.bmp", 300);
    EXPECT_EQ(rig.presenter.shownTicks().back(), kStart + 1300);
    EXPECT_EQ(rig.state.goBack, 0);
    EXPECT_FALSE(rig.caption.visible);
}

// Painting takes 7 ms here. The presenter notes the tick at which it starts, 5000, while
// lastShowTime is read after it is done, 5007, so the next delay counts from the finished picture.
TEST(SlideTimer, SlideAndCaptionArePaintedBeforeTheirMomentIsTaken)
{
    TimerRig rig(5, true);
    rig.presenter.paintMs = 7;
    rig.slide("b.bmp");
    EXPECT_EQ(rig.presenter.shownTicks().back(), kStart + 5000);
    EXPECT_EQ(rig.timer.shown().lastShowTime, kStart + 5000 + 7);
    EXPECT_EQ(rig.caption.paints.back().text, "b.bmp");
    EXPECT_TRUE(rig.caption.paints.back().visible);
    // Hidden while the picture changes, shown again over it.
    const std::vector<std::string> slideChange(rig.journal.end() - 2, rig.journal.end());
    EXPECT_EQ(slideChange, (std::vector<std::string> { "caption hidden", "show b.bmp" }));
}

// With running at 0 the call still waits out the current slide but shows nothing after it, so the
// clock and not the shown list tells how long the hold lasted.
TEST(SlideTimer, WithTheShowStoppedItOnlyHoldsTheSlide)
{
    {
        SCOPED_TRACE("the rest of the delay, keys active");
        TimerRig rig(5);
        rig.state.running = 0;
        rig.timer.waitAndShow("a.bmp");
        EXPECT_EQ(rig.now(), kStart + 5000);
        EXPECT_EQ(rig.presenter.shown.size(), 1u);
    }
    {
        SCOPED_TRACE("Enter ends the hold");
        TimerRig rig(5);
        rig.state.running = 0;
        rig.pump().charAt(kStart + 2000, 13);
        rig.timer.waitAndShow("a.bmp");
        EXPECT_EQ(rig.now(), kStart + 2000);
    }
    {
        SCOPED_TRACE("no slide shown in this show: no hold");
        TimerRig rig(5);
        rig.state.running = 0;
        // Undoes what the rig's first slide armed. The hold depends on this flag, not on the
        // lastShowTime that is still set.
        rig.state.waitArmed = 0;
        rig.timer.waitAndShow("a.bmp");
        EXPECT_EQ(rig.now(), kStart);
    }
}

// The request is made from a handler that the wait itself dispatches. It has to be looked at after
// dispatching and before the pause is honoured, or a paused wait would never end.
TEST(SlideTimer, StopRequestEndsEvenAPausedWait)
{
    TimerRig rig(5);
    rig.state.paused = 1;
    rig.pump().arriveAt(kStart + 3000, Message { platform::kPosted, 1, 0 });
    rig.pump().onDispatch = [&](const Message& message) {
        if (message.kind == platform::kPosted)
            rig.timer.requestStop();
    };
    rig.slide("b.bmp");
    EXPECT_EQ(rig.now(), kStart + 3000);
    EXPECT_EQ(rig.state.running, 0);
    EXPECT_EQ(rig.presenter.shown.size(), 1u);

    // The request outlasts the wait that it ended and is cleared when a show begins; otherwise the
    // next show would stop at once.
    rig.timer.beginShow();
    EXPECT_FALSE(rig.timer.stopRequested());
}

// The handler samples the flag while a message is dispatched; the checks around slide() cover the
// time before and after. The single x gives exactly one sample, and as it has no effect on the
// show, the wait runs its full length.
TEST(SlideTimer, KeysAreCapturedOnlyWhileTheWaitRuns)
{
    TimerRig rig(5);
    std::vector<bool> activeAtDispatch;
    rig.pump().onDispatch = [&](const Message&) { activeAtDispatch.push_back(rig.pump().pumpActive()); };
    rig.pump().charAt(kStart + 1000, 'x');
    EXPECT_FALSE(rig.pump().pumpActive());
    rig.slide("b.bmp");
    EXPECT_EQ(activeAtDispatch, std::vector<bool> { true });
    EXPECT_FALSE(rig.pump().pumpActive());
}

} // namespace
