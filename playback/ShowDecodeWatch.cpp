#include "playback/ShowDecodeWatch.h"

#include <algorithm>

#include "playback/SlideTimer.h"

namespace {

// What the wait makes of a message, its translation included: a key-down
// whose character acts (w, Ctrl+S, Enter) acts as that character.
KeyAction actionWithTranslation(const platform::Message& message)
{
    const KeyAction own = keyActionOf(message);
    if (own != KeyAction::Pass || message.kind != platform::kKeyDown || message.character == 0)
        return own;
    return keyActionOf(platform::Message { platform::kChar, message.character, 0 });
}

// A message after which the wait reads no further: stop, next, previous.
bool endsTheWait(const platform::Message& message)
{
    const KeyAction action = actionWithTranslation(message);
    return action == KeyAction::Stop || action == KeyAction::Next || action == KeyAction::Previous;
}

} // namespace

bool isStopMessage(const platform::Message& message)
{
    return actionWithTranslation(message) == KeyAction::Stop;
}

ShowDecodeWatch::ShowDecodeWatch(ShowState& state, platform::EventPump& pump)
    : state_(state)
    , pump_(pump)
{ }

void ShowDecodeWatch::decodeStarted()
{
    startTick_ = pump_.tickCount();
    stopSeen_ = false;
    stopAfterMs_ = kPatienceMs;
    stopKeyQueued_ = false;
}

DecodeWatch::Verdict ShowDecodeWatch::waitFor(int fd)
{
    if (const Verdict verdict = judge(); verdict != Verdict::KeepWaiting)
        return verdict;
    const std::uint32_t until = stopSeen_ ? std::min(stopAfterMs_, budgetMs_) : budgetMs_;
    pump_.waitForInputOrReadable(until - std::min(until, elapsedMs()), platform::wake::kAllInput, fd);
    noticeStop();
    return judge();
}

std::uint32_t ShowDecodeWatch::elapsedMs()
{
    return pump_.tickCount() - startTick_;
}

DecodeWatch::Verdict ShowDecodeWatch::judge()
{
    const std::uint32_t elapsed = elapsedMs();
    if (stopSeen_ && elapsed >= stopAfterMs_) {
        // The stop is spent here, as the wait spends a stop key.
        if (stopKeyQueued_)
            pump_.removeQueued(isStopMessage);
        state_.running = 0;
        return Verdict::Stop;
    }
    return elapsed >= budgetMs_ ? Verdict::OverTime : Verdict::KeepWaiting;
}

// A stop request from a handler the pump ran (the main window's close)
// clears running; a stop key waits in the queue.
void ShowDecodeWatch::noticeStop()
{
    if (stopSeen_)
        return;
    if (state_.running) {
        // Only a stop the wait would reach first: after Enter or Backspace
        // the wait would show a picture or step back before it.
        platform::Message first;
        stopKeyQueued_ = pump_.findQueued(endsTheWait, first) && isStopMessage(first);
        if (!stopKeyQueued_)
            return;
    }
    stopSeen_ = true;
    // The keys typed with the stop (Esc, then S to start again) reach the
    // queue before the show ends, and go on with it to the main window.
    stopAfterMs_ = std::max(kPatienceMs, elapsedMs() + kStopSettleMs);
}
