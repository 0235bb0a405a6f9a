#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/BoundedText.h"
#include "base/ShowState.h"
#include "picture/SlidePresenter.h"
#include "platform/EventPump.h"
#include "platform/KeyboardLight.h"
#include "platform/Message.h"
#include "playback/Caption.h"

// The texts the wait puts on the caption bar (which lower-cases them).
inline constexpr std::string_view kPauseMarker = "** pause enabled **";
inline constexpr std::string_view kPreviousSlideNotice = "***** LOADING PREVIOUS SLIDE *****";

// What the wait remembers of the slide on the screen. It outlives shows (its
// owner keeps it for the life of the process) and is not reset between them:
// the first slide of a show never waits, so an old lastShowTime does not matter.
struct ShownSlide {
    std::uint32_t lastShowTime = 0; // tick count just after the slide was painted
    LineText currentSlideName; // its path; used again by the pause keys
};

// What the key table makes of one queued message.
enum class KeyAction {
    Stop, // Esc, Pause, F8 (w and Ctrl+S as characters)
    Next, // Enter as a character
    Previous, // Backspace
    PauseToggle, // p, P, Space as characters; then translated and dispatched
    Pass, // translated and dispatched
};
// The rows are tested in order; both message kinds where the key allows both.
// With clicker on, Page Down and Page Up (key-downs) act as Enter and
// Backspace; otherwise they pass.
KeyAction keyActionOf(const platform::Message& message, bool clicker = false);

// A step asked of the show from outside the keyboard (another process, over
// the single-instance channel): each acts as its key does.
enum class RemoteStep { Next, Previous, PauseToggle, Stop };

// The wait between two slides: the show's message pump. It lets the slide on
// the screen finish its delay, measured from the tick count at which that
// slide was shown (so the next picture's decoding is absorbed by the delay),
// reads the thread's queue while it waits and acts on the show keys, then
// shows the new slide and, with display names on, its path.
//
// Every reference is borrowed and must outlive the timer. The timer reads the
// settings and reads and writes running, goBack, waitArmed and paused of the
// state; it owns the ShownSlide record.
class SlideTimer {
public:
    SlideTimer(ShowState& state, platform::EventPump& pump, platform::KeyboardLight& light, Caption& caption,
        SlidePresenter& presenter);

    // caption: the text the caption bar shows for the picture just decoded by
    // the presenter, its path unless the look asks for more (at most 259
    // characters are kept); the pause keys show it again. The outcome is left in the state: a
    // stop key clears running (nothing is shown), Backspace sets goBack and
    // clears waitArmed (nothing is shown); otherwise the slide is shown when
    // running is set, and waitArmed is set. With waitArmed clear on entry the
    // slide is shown without waiting. With running clear on entry it only
    // holds the slide on the screen for the rest of its delay.
    //
    // With a fade length set in the state's look, the slide fades in over
    // the one on the screen, its frames painted from this pump, and its
    // delay counts from the end of the fade. A key during the fade acts at
    // once: a stop key ends it where it stands; Enter and Backspace complete
    // it at once and then act as if pressed right after it (the next wait
    // ends at once, or steps back, the notice shown now); a pause key
    // completes it and pauses on the new slide.
    void waitAndShow(std::string_view caption);

    // Sets the caption text, shows the bar and paints it before returning.
    void showCaption(std::string_view text);

    // Ends the show from outside the pump (a close request of the main
    // window, run by a handler that the wait dispatches): clears running and
    // makes the current or next wait return at once, as a stop key would.
    // Reset by beginShow.
    void requestStop();
    bool stopRequested() const { return stopRequested_; }
    // Forgets the stop request and any remote step of the previous show.
    void beginShow();

    // A remote step acts as its key would at that moment: in the current
    // wait, or, when none runs (a picture is being decoded), in the next one,
    // as a queued key would; a stop also ends a final hold or an empty wait.
    // A later step replaces one not yet taken. The Qt wait wakes for posted
    // work: call it from a queued call, or post one.
    void remoteStep(RemoteStep step);

    // Waits one delay (at least kIdleFloorMs) with nothing new shown, the
    // show keys active: for a show that has no picture now and looks again.
    // Next and Previous end it early; a stop key clears running.
    void idleOneDelay();
    static constexpr std::int32_t kIdleFloorMs = 200;

    const ShownSlide& shown() const { return shown_; }

private:
    enum class WaitEnd { Elapsed, ReturnNow };
    enum class QueueEnd { Drained, Next, ReturnNow };
    enum class FadeEnd { Running, Done, Stopped };
    // A key that cut a fade short and acts at the start of the next wait.
    enum class CarriedKey { None, Next, Previous };

    WaitEnd waitOutDelay();
    QueueEnd readQueue();
    bool actOnCarriedPrevious();
    void showSlide();
    bool captionShown() const;
    FadeEnd fadeIn();
    FadeEnd readFadeQueue();
    FadeEnd takeFadeRemoteStep();
    FadeEnd actDuringFade(KeyAction action);
    QueueEnd takeRemoteStep();
    QueueEnd act(KeyAction action);
    std::int32_t remainingMs();
    std::uint32_t timeoutFor(std::int32_t remainingMs) const;
    void askForPrevious();
    void togglePause();
    void showAfterWait(std::string_view caption);
    void showAndPaintCaption();

    ShowState& state_;
    platform::EventPump& pump_;
    platform::KeyboardLight& light_;
    Caption& caption_;
    SlidePresenter& presenter_;
    ShownSlide shown_;
    bool stopRequested_ = false;
    CarriedKey carried_ = CarriedKey::None;
    std::optional<RemoteStep> remoteStep_;
};
