#pragma once

#include <string>

#include "PlaybackDoubles.h"
#include "playback/SlideTimer.h"

namespace playback_test {

// The wait between slides on its doubles: a scripted platform, a recording
// caption and presenter, and the show's state as the test sets it.
struct WaitDoubles {
    platform::scripted::ScriptedEventPump& pump() { return platform.pump; }

    // Decodes `path` (the presenter's decode time passes on the clock), then
    // waits and shows it.
    void slide(const std::string& path)
    {
        presenter.loadPicture(path.c_str());
        timer.waitAndShow(path);
    }

    platform::scripted::ScriptedPlatform platform;
    ShowState state;
    Journal journal;
    RecordingCaption caption { journal };
    RecordingPresenter presenter { platform.pump, journal };
    SlideTimer timer { state, platform.pump, platform.light, caption, presenter };
};

} // namespace playback_test
