/*
 * Works out a crossfade's progress and the sleep until its next frame from unsigned tick
 * differences, which stay right when the counter wraps.
 */
#include "playback/FadeTimeline.h"

#include <algorithm>

FadeTimeline::FadeTimeline(std::uint32_t startTick, std::uint32_t lengthMs)
    : startTick_(startTick)
    , lengthMs_(lengthMs)
{ }

double FadeTimeline::shareAt(std::uint32_t tick) const
{
    // Also keeps a length of 0 away from the division below.
    if (isOverAt(tick))
        return 1.0;
    return double(elapsedAt(tick)) / double(lengthMs_);
}

bool FadeTimeline::frameDueAt(std::uint32_t tick, std::uint32_t lastFrameTick) const
{
    return tick - lastFrameTick >= kFadeFramePeriodMs;
}

std::uint32_t FadeTimeline::timeoutAt(std::uint32_t tick, std::uint32_t lastFrameTick) const
{
    const std::uint32_t sinceFrame = tick - lastFrameTick;
    const std::uint32_t toFrame = sinceFrame >= kFadeFramePeriodMs ? 0 : kFadeFramePeriodMs - sinceFrame;
    const std::uint32_t toEnd = isOverAt(tick) ? 0 : lengthMs_ - elapsedAt(tick);
    // 10 ms after a frame, 6 remain unless the end is nearer.
    return std::max<std::uint32_t>(std::min(toFrame, toEnd), 1);
}
