#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "PlaybackDoubles.h"
#include "playback/SlideShowRunner.h"
#include "tests/support/TempFolder.h"

namespace playback_test {

// A fresh folder made the current directory for the life of the object:
// picture paths in slide-show files resolve against it.
class ScratchFolder {
public:
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    TempFolder folder_;
    CurrentDirectory here_ { folder_.path() };
};

// Writes bytes to name in the current directory.
void writeFile(const std::string& name, const std::string& bytes);
// Whether this process holds a descriptor open on the file.
bool isOpenInProcess(const std::filesystem::path& file);

// The run loop with its doubles on the scripted platform, in a scratch
// folder, the current file "show.lst", the clock at 0.
struct RunnerRig {
    static constexpr const char* kShowPath = "show.lst";

    explicit RunnerRig(int delay = 5, bool loop = false, bool displayName = false);

    // Empty picture files (the presenter double decides whether they decode).
    void pictures(std::initializer_list<const char*> names);
    // Writes the show file from its bytes.
    void showFile(const std::string& bytes) { writeFile(kShowPath, bytes); }
    // Writes the show file from lines, each ending with LF, and their pictures.
    void listOf(std::initializer_list<const char*> names);

    void run() { runner.runSlideShow(); }
    std::uint32_t now() { return platform.pump.tickCount(); }
    platform::scripted::ScriptedEventPump& pump() { return platform.pump; }
    std::vector<std::string> boxTexts() const;

    ScratchFolder folder;
    platform::scripted::ScriptedPlatform platform;
    ShowState state;
    Journal journal;
    RecordingCaption caption { journal };
    RecordingPresenter presenter { platform.pump, journal };
    RecordingHost host { state, journal };
    SlideShowRunner runner { state, host, host, caption, presenter, platform.services() };
};

} // namespace playback_test
