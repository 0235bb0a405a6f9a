#pragma once

#include <cstdint>

// The course of one crossfade on the tick clock: the new slide's share of
// the picture rises linearly from 0 at the start tick to 1 when the length
// has passed, and a frame is due every kFadeFramePeriodMs. Ticks are the
// pump's (milliseconds, wrapping modulo 2^32); the start is in the past or
// now.
inline constexpr std::uint32_t kFadeFramePeriodMs = 16; // about 60 frames a second

class FadeTimeline {
public:
    FadeTimeline(std::uint32_t startTick, std::uint32_t lengthMs);

    // 0 to 1; 1 from the end on (and for a length of 0).
    double shareAt(std::uint32_t tick) const;
    bool isOverAt(std::uint32_t tick) const { return elapsedAt(tick) >= lengthMs_; }
    // True when a frame painted at lastFrameTick is a period old at tick.
    bool frameDueAt(std::uint32_t tick, std::uint32_t lastFrameTick) const;
    // How long to wait at tick for the next frame after one painted at
    // lastFrameTick, or for the end, whichever comes first: at least 1 ms, so
    // that a late frame never makes a wait that cannot sleep.
    std::uint32_t timeoutAt(std::uint32_t tick, std::uint32_t lastFrameTick) const;

private:
    std::uint32_t elapsedAt(std::uint32_t tick) const { return tick - startTick_; }

    std::uint32_t startTick_;
    std::uint32_t lengthMs_;
};
