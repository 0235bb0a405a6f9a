/*
 * Prepares a slide show to run against the doubles: settings and show path go into the state, show
 * file and pictures into the current directory, and the texts of the message boxes are read back
 * afterwards. The rig's scratch folder is the current directory while the rig lives, so bare file
 * names land there.
 */
#include "RunnerRig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

namespace playback_test {

namespace fs = std::filesystem;

void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool isOpenInProcess(const fs::path& file)
{
    // The links under /proc/self/fd hold resolved absolute paths, so the name must be resolved
    // before comparing. This throws if the file does not exist.
    const fs::path target = fs::canonical(file);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        // A link that cannot be read sets error and is passed over.
        const fs::path opened = fs::read_symlink(entry.path(), error);
        if (!error && opened == target)
            return true;
    }
    return false;
}

RunnerRig::RunnerRig(int delay, bool loop, bool displayName)
{
    state.settings.delay = delay;
    state.settings.loop = loop ? 1 : 0;
    state.settings.displayName = displayName ? 1 : 0;
    state.file.showPath = kShowPath;
}

void RunnerRig::pictures(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        writeFile(name, "");
}

void RunnerRig::listOf(std::initializer_list<const char*> names)
{
    std::string bytes;
    for (const char* name : names) {
        bytes += name;
        bytes += '\n';
        writeFile(name, "");
    }
    showFile(bytes);
}

std::vector<std::string> RunnerRig::boxTexts() const
{
    std::vector<std::string> texts;
    for (const auto& box : platform.boxes.shown())
        texts.push_back(box.text);
    return texts;
}

} // namespace playback_test
