#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/ShowState.h"
#include "platform/LineReader.h"
#include "platform/Platform.h"
#include "show/SettingsController.h"
#include "show/SlideShowFormat.h"

// The Create Distribution File command: turns the current slide-show file
// into a distribution file that carries the distributor's name and the
// current settings in its header, then makes it the current file. A list file
// gets a new ".dst" file beside it; a distribution file is rewritten in place.
//
// The destination is written as its own rights allow (platform's
// ReplacementFile): one the user may not write is an open error and stays as
// it is; otherwise the written file replaces it only once every byte is on
// disk, or, where a replacement could not keep the file's links, owner or
// group or its folder is not writable, it is rewritten in place with its old
// bytes put back on failure. On any failure the destination keeps its
// previous bytes. Every failure is told to the user here (OK, stop icon);
// success is not announced.
//
// The references are borrowed and must outlive the writer.
class DistributionWriter {
public:
    DistributionWriter(ShowState& state, platform::Platform& services, SettingsController& settings);

    // The command handler: asks whether to create (list file) or update
    // (distribution file) the distribution file for the current file; on Yes
    // stores the panel's settings and writes. On No nothing changes.
    void onCreateDistributionFile();

    // Writes the distribution file for the slide-show file at path (the
    // current file) and, on success, makes it the current file.
    void writeDistributionFile(const std::string& path);

    // Where the distribution file for a slide-show file goes: the path itself
    // for a distribution file; otherwise the path cut at the last '.' of its
    // file name (after the last '/' or '\'), if any, with ".dst" appended.
    static std::string outputPathFor(std::string_view path, bool isDistribution);

    // A seam for tests: wraps the sink the output file is written through (to
    // make a write fail part-way, say). The wrapper forwards to the sink it is
    // given, which outlives it.
    using OutputFilter = std::function<std::unique_ptr<showformat::ByteSink>(showformat::ByteSink& output)>;
    void setOutputFilter(OutputFilter filter) { outputFilter_ = std::move(filter); }

private:
    PathText distributorName() const;
    bool copyPictureLines(platform::LineReader& source, std::FILE* temporary);
    bool writeOutput(const std::string& outputPath, platform::FileHandle temporary);
    enum class OutputResult { Written, OpenFailed, WriteFailed };
    // Writes the output; every file it made but did not put in place is
    // removed by the time it returns.
    OutputResult writeOutputFile(const std::string& outputPath, platform::FileHandle temporary);
    void adoptWrittenFile(const std::string& outputPath);
    void report(const std::string& text);

    ShowState& state_;
    platform::Platform& services_;
    SettingsController& settings_;
    OutputFilter outputFilter_;
};
