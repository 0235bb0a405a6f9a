#pragma once

#include <cstdint>

#include "base/BoundedText.h"
#include "base/ShowOptions.h"

// The state of the current slide show, owned by the main window and read and
// written by the settings, file and playback operations. Plain data: no
// operation of its own. Flags are 32-bit integers, 0 off and any other value on.

using Flag = std::int32_t;

// The three show settings.
struct ShowSettings {
    std::int32_t delay = 5; // seconds each slide stays on screen, 0 to 999
    Flag loop = 1; // start again after the last slide
    Flag displayName = 0; // show each picture's path in the caption bar
};

// The current slide-show file.
struct SlideShowFile {
    PathText showPath; // as stored in the profile, typed or chosen
    Flag isDistribution = 0; // recomputed by every open
    PathText distributorName; // a distribution file's "name", else the placeholder
};

struct ShowState {
    ShowSettings settings;
    ShowOptions options; // in force for the next show: see show/ShowOptionSources.h
    SlideShowFile file;
    Flag running = 0; // a show is in progress
    Flag goBack = 0; // the previous slide was requested
    Flag waitArmed = 0; // a slide has been shown in this show, so the next one waits
    Flag paused = 0; // the show is paused
    Flag restricted = 0; // "lumrest.dst" could be opened at start; never changes after
    // The delay given on the command line, in milliseconds (it may be under a
    // second); -1: none, the settings' whole seconds count.
    std::int32_t commandLineDelayMs = -1;
};

// The time each slide stays on the screen, in milliseconds.
inline std::int64_t slideDelayMs(const ShowState& state)
{
    constexpr std::int64_t kMsPerSecond = 1000;
    return state.commandLineDelayMs >= 0 ? state.commandLineDelayMs : state.settings.delay * kMsPerSecond;
}
