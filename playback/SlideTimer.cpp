#include "playback/SlideTimer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

#include "playback/FadeTimeline.h"

namespace {

using platform::Message;

// The first wait of a call lasts at least this long, so that keys pressed
// while the picture was decoded are read even when decoding took the delay.
constexpr std::int32_t kFirstWaitFloorMs = 10;
// The longest time-out the wait can be given: while paused with no time left
// the wait only returns for a message.
constexpr std::uint32_t kUntilMessage = std::numeric_limits<std::uint32_t>::max();

struct KeyRow {
    bool onKeyDown;
    bool onChar;
    std::uint32_t code;
    KeyAction action;
};

// One row per code, in the order they are tested.
constexpr KeyRow kKeyTable[] = {
    { true, true, platform::vk::kEscape, KeyAction::Stop },
    { true, true, platform::vk::kPause, KeyAction::Stop }, // as a character: Ctrl+S
    { true, true, platform::vk::kF8, KeyAction::Stop }, // as a character: w
    { false, true, platform::vk::kEnter, KeyAction::Next }, // also Ctrl+M
    { true, true, platform::vk::kBackspace, KeyAction::Previous }, // as a character also Ctrl+H
    { false, true, 'p', KeyAction::PauseToggle },
    { false, true, 'P', KeyAction::PauseToggle },
    { false, true, ' ', KeyAction::PauseToggle },
};

bool rowMatches(const KeyRow& row, const Message& message)
{
    const bool kindMatches = (row.onKeyDown && message.kind == platform::kKeyDown)
        || (row.onChar && message.kind == platform::kChar);
    return kindMatches && message.code == row.code;
}

// The key a remote step acts as.
KeyAction keyActionOf(RemoteStep step)
{
    switch (step) {
    case RemoteStep::Next:
        return KeyAction::Next;
    case RemoteStep::Previous:
        return KeyAction::Previous;
    case RemoteStep::PauseToggle:
        return KeyAction::PauseToggle;
    case RemoteStep::Stop:
        return KeyAction::Stop;
    }
    return KeyAction::Pass;
}

// Empties `pending` and gives the key its step acts as; none when it was empty.
std::optional<KeyAction> takeRemoteAction(std::optional<RemoteStep>& pending)
{
    if (!pending)
        return std::nullopt;
    const KeyAction action = keyActionOf(*pending);
    pending.reset();
    return action;
}

} // namespace

KeyAction keyActionOf(const Message& message, bool clicker)
{
    for (const KeyRow& row : kKeyTable) {
        if (rowMatches(row, message))
            return row.action;
    }
    if (clicker && message.kind == platform::kKeyDown) {
        if (message.code == platform::vk::kPageDown)
            return KeyAction::Next;
        if (message.code == platform::vk::kPageUp)
            return KeyAction::Previous;
    }
    return KeyAction::Pass;
}

SlideTimer::SlideTimer(ShowState& state, platform::EventPump& pump, platform::KeyboardLight& light,
    Caption& caption, SlidePresenter& presenter)
    : state_(state)
    , pump_(pump)
    , light_(light)
    , caption_(caption)
    , presenter_(presenter)
{ }

void SlideTimer::waitAndShow(std::string_view caption)
{
    const platform::PumpScope pumping(pump_);
    if (actOnCarriedPrevious())
        return;
    if (state_.waitArmed && waitOutDelay() == WaitEnd::ReturnNow)
        return;
    showAfterWait(caption);
}

void SlideTimer::showCaption(std::string_view text)
{
    caption_.setText(text);
    showAndPaintCaption();
}

void SlideTimer::requestStop()
{
    state_.running = 0;
    stopRequested_ = true;
}

void SlideTimer::beginShow()
{
    stopRequested_ = false;
    carried_ = CarriedKey::None;
    remoteStep_.reset();
}

// A Backspace that cut the last fade short steps back now, its notice
// already on the caption.
bool SlideTimer::actOnCarriedPrevious()
{
    if (carried_ != CarriedKey::Previous)
        return false;
    carried_ = CarriedKey::None;
    state_.goBack = 1;
    state_.waitArmed = 0;
    return true;
}

void SlideTimer::remoteStep(RemoteStep step)
{
    remoteStep_ = step;
}

void SlideTimer::idleOneDelay()
{
    const platform::PumpScope pumping(pump_);
    const std::uint32_t start = pump_.tickCount();
    const std::int64_t delay = std::max<std::int64_t>(slideDelayMs(state_), kIdleFloorMs);
    while (state_.running && !stopRequested_) {
        const std::int64_t left = delay - static_cast<std::uint32_t>(pump_.tickCount() - start);
        if (left <= 0 && !state_.paused)
            return;
        const std::uint32_t timeout = left <= 0 ? kUntilMessage : static_cast<std::uint32_t>(left);
        if (pump_.waitForInput(timeout, platform::wake::kAllInput) != platform::WaitResult::Input
            && !state_.paused)
            return;
        QueueEnd end = takeRemoteStep();
        if (end == QueueEnd::Drained)
            end = readQueue();
        if (end == QueueEnd::Drained)
            continue;
        // Nothing stands on the screen to go back from: a step back only
        // looks again at once, as a step forward does.
        if (state_.goBack) {
            state_.goBack = 0;
            caption_.hideWindow();
        }
        return;
    }
}

SlideTimer::WaitEnd SlideTimer::waitOutDelay()
{
    // An Enter that cut the last fade short ends this wait at once.
    bool nextRequested = carried_ == CarriedKey::Next;
    carried_ = CarriedKey::None;
    // Next ends the wait once the loop comes round to it; a stop or a step
    // back returns at once.
    const auto returnsNow = [&nextRequested](QueueEnd end) {
        nextRequested = nextRequested || end == QueueEnd::Next;
        return end == QueueEnd::ReturnNow;
    };
    std::int32_t remaining = std::max(remainingMs(), kFirstWaitFloorMs);
    for (;;) {
        if (stopRequested_)
            return WaitEnd::ReturnNow;
        if (returnsNow(takeRemoteStep()))
            return WaitEnd::ReturnNow;
        if ((remaining <= 0 && !state_.paused) || nextRequested)
            return WaitEnd::Elapsed;
        const platform::WaitResult result
            = pump_.waitForInput(timeoutFor(remaining), platform::wake::kAllInput);
        if (result != platform::WaitResult::Input && !state_.paused && !remoteStep_)
            return WaitEnd::Elapsed;
        if (returnsNow(readQueue()))
            return WaitEnd::ReturnNow;
        // Recomputed from the clock after every wake-up, once the handlers
        // it ran have returned: neither early wake-ups nor the time spent
        // dispatching move the moment the next slide is shown.
        remaining = remainingMs();
    }
}

SlideTimer::QueueEnd SlideTimer::readQueue()
{
    Message message;
    while (pump_.peekMessage(message)) {
        const KeyAction action = keyActionOf(message, state_.options.clicker);
        if (action != KeyAction::Pass && action != KeyAction::PauseToggle)
            return act(action);
        if (action == KeyAction::PauseToggle)
            togglePause();
        pump_.translateMessage(message);
        pump_.dispatchMessage(message);
    }
    // A remote step that came with the messages (its queued call was
    // dispatched just now) is taken before the wait sleeps again.
    return takeRemoteStep();
}

SlideTimer::QueueEnd SlideTimer::takeRemoteStep()
{
    const std::optional<KeyAction> action = takeRemoteAction(remoteStep_);
    if (!action)
        return QueueEnd::Drained;
    // As a pause key read from the queue: it toggles here and lets the wait go on.
    if (*action == KeyAction::PauseToggle) {
        togglePause();
        return QueueEnd::Drained;
    }
    return act(*action);
}

// What a show key does to the wait; the pause keys and the keys that pass are
// handled where the message is read.
SlideTimer::QueueEnd SlideTimer::act(KeyAction action)
{
    switch (action) {
    case KeyAction::Stop:
        state_.running = 0;
        return QueueEnd::ReturnNow;
    case KeyAction::Next:
        return QueueEnd::Next;
    case KeyAction::Previous:
        askForPrevious();
        return QueueEnd::ReturnNow;
    case KeyAction::PauseToggle:
    case KeyAction::Pass:
        break;
    }
    return QueueEnd::Drained;
}

// The delay less the time since the last slide was shown. The elapsed time
// is the tick difference modulo 2^32 read as signed and made non-negative,
// so the counter's wrap after 49.7 days costs nothing.
std::int32_t SlideTimer::remainingMs()
{
    const auto elapsed = static_cast<std::int32_t>(pump_.tickCount() - shown_.lastShowTime);
    const std::int64_t remaining = slideDelayMs(state_) - std::abs(std::int64_t { elapsed });
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        remaining, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A negative remaining time (only while paused) is taken as unsigned: 2^32 - r
// ms, a wait that in effect ends only with a message. None left at all is
// taken the same way rather than as a zero time-out, which would spin until
// the clock moves on.
std::uint32_t SlideTimer::timeoutFor(std::int32_t remainingMs) const
{
    if (remainingMs == 0)
        return kUntilMessage;
    return static_cast<std::uint32_t>(remainingMs);
}

void SlideTimer::askForPrevious()
{
    state_.goBack = 1;
    showCaption(kPreviousSlideNotice);
    state_.waitArmed = 0;
}

void SlideTimer::togglePause()
{
    state_.paused = state_.paused ? 0 : 1;
    light_.pressScrollLock();
    const bool displayName = captionShown();
    if (state_.paused) {
        caption_.setText(displayName ? shown_.currentSlideName.view() : kPauseMarker);
        caption_.setColour(kCaptionRed);
        showAndPaintCaption();
        return;
    }
    caption_.setColour(kCaptionLightGrey);
    if (displayName)
        showCaption(shown_.currentSlideName.view());
    else
        caption_.hideWindow();
}

void SlideTimer::showAfterWait(std::string_view caption)
{
    state_.waitArmed = 1;
    if (state_.goBack) {
        // Takes the previous-slide notice away as the slide after a step back is shown.
        state_.goBack = 0;
        caption_.hideWindow();
    }
    if (state_.running) {
        shown_.currentSlideName = caption;
        caption_.hideWindow();
        if (state_.options.fadeMs == kNoFade)
            showSlide();
        else if (fadeIn() == FadeEnd::Stopped)
            return;
    }
    shown_.lastShowTime = pump_.tickCount();
}

void SlideTimer::showSlide()
{
    presenter_.showPicture();
    if (captionShown())
        showCaption(shown_.currentSlideName.view());
}

// A slide whose caption has nothing to say (a date the picture does not
// record) goes without one, as with display names off.
bool SlideTimer::captionShown() const
{
    return state_.settings.displayName && !shown_.currentSlideName.empty();
}

// The frames are painted from this pump, one a frame period, each at the
// share the clock gives when it is painted, so a slow frame makes the next
// ones later rather than the fade longer.
SlideTimer::FadeEnd SlideTimer::fadeIn()
{
    const FadeTimeline fade(pump_.tickCount(), state_.options.fadeMs);
    presenter_.beginFade();
    // The caption changes as the new slide starts to show.
    if (captionShown())
        showCaption(shown_.currentSlideName.view());
    std::uint32_t frameTick = pump_.tickCount();
    for (;;) {
        if (stopRequested_)
            return FadeEnd::Stopped;
        std::uint32_t now = pump_.tickCount();
        if (fade.isOverAt(now)) {
            presenter_.showPicture();
            return FadeEnd::Done;
        }
        pump_.waitForInput(fade.timeoutAt(now, frameTick), platform::wake::kAllInput);
        if (const FadeEnd keys = readFadeQueue(); keys != FadeEnd::Running)
            return keys;
        now = pump_.tickCount();
        if (!fade.isOverAt(now) && fade.frameDueAt(now, frameTick)) {
            presenter_.paintFadeFrame(fade.shareAt(now));
            frameTick = now;
        }
    }
}

// Every show key completes the fade or ends the show at once; the keys
// queued behind it stay for the next wait. A remote step acts as its key.
SlideTimer::FadeEnd SlideTimer::readFadeQueue()
{
    Message message;
    while (pump_.peekMessage(message)) {
        const KeyAction action = keyActionOf(message, state_.options.clicker);
        if (action == KeyAction::Pass) {
            pump_.translateMessage(message);
            pump_.dispatchMessage(message);
            continue;
        }
        const FadeEnd end = actDuringFade(action);
        if (action == KeyAction::PauseToggle) {
            pump_.translateMessage(message);
            pump_.dispatchMessage(message);
        }
        return end;
    }
    return takeFadeRemoteStep();
}

SlideTimer::FadeEnd SlideTimer::takeFadeRemoteStep()
{
    const std::optional<KeyAction> action = takeRemoteAction(remoteStep_);
    return action ? actDuringFade(*action) : FadeEnd::Running;
}

// Enter and Backspace act on the next wait as if pressed right after the
// fade: the slide coming in is the one on the screen now.
SlideTimer::FadeEnd SlideTimer::actDuringFade(KeyAction action)
{
    if (action == KeyAction::Stop) {
        state_.running = 0;
        return FadeEnd::Stopped;
    }
    presenter_.showPicture();
    if (action == KeyAction::Next) {
        carried_ = CarriedKey::Next;
    } else if (action == KeyAction::Previous) {
        carried_ = CarriedKey::Previous;
        showCaption(kPreviousSlideNotice);
    } else {
        togglePause();
    }
    return FadeEnd::Done;
}

void SlideTimer::showAndPaintCaption()
{
    caption_.showWindow();
    caption_.paintNow();
}
