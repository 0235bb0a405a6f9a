#pragma once

#include <cstdint>

#include "base/ShowState.h"
#include "picture/DecodeWatch.h"
#include "platform/EventPump.h"

// How a running show waits for a picture decoded in the helper: its pump
// keeps running, so the keys typed meanwhile are queued in order and a close
// request is seen. A stop key (Esc, Pause, F8, w, Ctrl+S) or a stop request
// that outruns a decode gives it up once the decode has run for
// kPatienceMs: the show ends as the stop would have ended it, the picture is
// never shown, and the stop key is taken from the queue (the keys before and
// after it stay in their order); a stop seen past the patience ends the
// decode kStopSettleMs later, so that keys typed right behind it are queued
// too. A stop key counts only when no Enter or
// Backspace is queued before it: those would act first, and the decode is
// awaited for them. A shorter decode is awaited, so a picture
// that comes quickly behaves as it always has. A decode that passes the time
// budget is given up as unsupported.
//
// The state and the pump are borrowed and must outlive the watch.
class ShowDecodeWatch : public DecodeWatch {
public:
    static constexpr std::uint32_t kPatienceMs = 1000;
    static constexpr std::uint32_t kDefaultBudgetMs = 20000;
    // How long a stop past the patience waits for the keys typed with it.
    static constexpr std::uint32_t kStopSettleMs = 250;

    ShowDecodeWatch(ShowState& state, platform::EventPump& pump);

    void decodeStarted() override;
    Verdict waitFor(int fd) override;

    // The time budget of one decode, in milliseconds.
    void setBudgetMs(std::uint32_t budgetMs) { budgetMs_ = budgetMs; }

private:
    std::uint32_t elapsedMs();
    Verdict judge();
    void noticeStop();

    ShowState& state_;
    platform::EventPump& pump_;
    std::uint32_t startTick_ = 0;
    std::uint32_t budgetMs_ = kDefaultBudgetMs;
    bool stopSeen_ = false;
    std::uint32_t stopAfterMs_ = kPatienceMs; // since the start, once a stop is seen
    bool stopKeyQueued_ = false;
};

// True for a queued message the show's wait would take as a stop: the stop
// keys, also as the key-down whose character is one (w, Ctrl+S).
bool isStopMessage(const platform::Message& message);
