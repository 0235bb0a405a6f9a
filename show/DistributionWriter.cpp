/*
 * Writes the current slide show as a distribution file and then makes the result current. The
 * picture lines are first copied from the source to a temporary file; only then is the output
 * opened, given a fresh header built from the shared state, and filled with those lines. This
 * order lets a distribution file be rewritten over itself. Each step reports its own failure and
 * returns false, which stops the steps after it. Adopting the result comes last and reads the
 * written file back before the state and the profile name it.
 */
#include "show/DistributionWriter.h"

#include "base/MessageText.h"
#include "platform/LineReader.h"
#include "platform/ReplacementFile.h"
#include "platform/UserAccount.h"
#include "show/ProfileKeys.h"

namespace {

constexpr const char* kUpdateQuestion = "Update distribution file %s?";
constexpr const char* kCreateQuestion = "Create distribution file for %s?";
constexpr const char* kSourceOpenError = "%s\n\nSlide show file open error!";
constexpr const char* kTemporaryError = "Error opening temporary file.";
constexpr const char* kCopyError = "Error creating distribution file (1).";
constexpr const char* kOutputOpenError = "%s\n\nSlide show distribution file open error!";
constexpr const char* kWriteError = "Error creating distribution file (2).";
constexpr const char* kReadBackError = "Error creating distribution file (3).";
constexpr std::string_view kDistributionExtension = ".dst";

// The output file's writes as a sink.
class ReplacementSink : public showformat::ByteSink {
public:
    // Keeps only a reference, so the file must outlive the sink.
    explicit ReplacementSink(platform::ReplacementFile& file)
        : file_(file)
    { }
    bool write(std::string_view bytes) override { return file_.write(bytes); }

private:
    platform::ReplacementFile& file_;
};

} // namespace

DistributionWriter::DistributionWriter(
    ShowState& state, platform::Platform& services, SettingsController& settings)
    : state_(state)
    , services_(services)
    , settings_(settings)
{ }

void DistributionWriter::onCreateDistributionFile()
{
    const std::string path = state_.file.showPath.str();
    const char* question = state_.file.isDistribution ? kUpdateQuestion : kCreateQuestion;
    if (services_.boxes.messageBox(fillMessage(question, { path }), platform::mb::kYesNoQuestion)
        != platform::mb::kAnswerYes)
        return;
    // Must come before the write, because the header is built from state_.settings and
    // state_.options.
    settings_.pullSettings();
    writeDistributionFile(path);
}

std::string DistributionWriter::outputPathFor(std::string_view path, bool isDistribution)
{
    if (isDistribution)
        return std::string(path);
    const std::size_t nameStart
        = path.find_last_of(showformat::kFolderSeparators) + 1; // 0 when there is no separator
    const std::size_t dot = path.find_last_of('.');
    // A dot in a folder name does not count. For "/shows.old/trip" the last dot is at 6 and the
    // name starts at 11, so nothing is cut and the result is "/shows.old/trip.dst".
    const bool hasExtension = dot != std::string_view::npos && dot >= nameStart;
    return std::string(path.substr(0, hasExtension ? dot : path.size()))
        + std::string(kDistributionExtension);
}

void DistributionWriter::writeDistributionFile(const std::string& path)
{
    // The picture lines wait in an anonymous temporary file, so that the output
    // may be the source itself.
    platform::LineReader source = platform::LineReader::open(path);
    if (!source.isOpen()) {
        report(fillMessage(kSourceOpenError, { path }));
        return;
    }
    // std::tmpfile gives a file with no name to clean up; it disappears when it is closed, on the
    // early returns too.
    platform::FileHandle temporary(std::tmpfile());
    if (!temporary) {
        report(kTemporaryError);
        return;
    }
    if (!copyPictureLines(source, temporary.get()))
        return;
    // The output may be this same file, so the reader lets go of it before the output is opened.
    source.close();
    const std::string outputPath = outputPathFor(path, state_.file.isDistribution != 0);
    if (!writeOutput(outputPath, std::move(temporary)))
        return;
    adoptWrittenFile(outputPath);
}

bool DistributionWriter::copyPictureLines(platform::LineReader& source, std::FILE* temporary)
{
    // Skips the old header, which would otherwise end up among the pictures below the new one. A
    // list file is copied from its first line.
    if (state_.file.isDistribution)
        showformat::findPictureSection(source);
    showformat::StreamSink sink(temporary);
    constexpr std::size_t kEveryRead = 1;
    // Buffered bytes may fail to reach the disk only when flushed, so the flush counts as part of
    // the copy.
    if (showformat::copyReads(source, sink, kEveryRead) != showformat::CopyResult::Complete
        || std::fflush(temporary) != 0) {
        report(kCopyError);
        return false;
    }
    return true;
}

bool DistributionWriter::writeOutput(const std::string& outputPath, platform::FileHandle temporary)
{
    // The output's temporary file is gone before any box goes up: a process
    // killed while the user reads the message leaves nothing behind.
    switch (writeOutputFile(outputPath, std::move(temporary))) {
    case OutputResult::Written:
        return true;
    case OutputResult::OpenFailed:
        report(fillMessage(kOutputOpenError, { outputPath }));
        return false;
    case OutputResult::WriteFailed:
        report(kWriteError);
        return false;
    }
    return false;
}

DistributionWriter::OutputResult DistributionWriter::writeOutputFile(
    const std::string& outputPath, platform::FileHandle temporary)
{
    platform::ReplacementFile output;
    // A path longer than a path buffer could never become the current file.
    if (outputPath.size() > PathText::kMaxChars || !output.open(outputPath))
        return OutputResult::OpenFailed;
    platform::LineReader pictures;
    // The copy left the position at the end of the file, so it has to go back to the start. If the
    // seek fails, pictures stays unopened and the check below returns WriteFailed without a
    // commit.
    if (std::fseek(temporary.get(), 0, SEEK_SET) == 0)
        pictures = platform::LineReader(std::move(temporary), platform::LineReader::LineEnds::Binary);
    ReplacementSink fileSink(output);
    // Declared after fileSink so that the wrapper is destroyed before the sink it forwards to.
    // Without a filter the bytes go straight to fileSink.
    std::unique_ptr<showformat::ByteSink> filtered = outputFilter_ ? outputFilter_(fileSink) : nullptr;
    showformat::ByteSink& sink = filtered ? *filtered : fileSink;
    const showformat::DistributionHeader header { distributorName(), state_.settings, state_.options };
    // The order of the tests matters: commit runs only after the header and all pictures were
    // written completely.
    const bool written = pictures.isOpen()
        && showformat::writeDistributionBytes(header, pictures, sink) == showformat::CopyResult::Complete
        && output.commit();
    // An output not committed removes its temporary file as it goes, here.
    return written ? OutputResult::Written : OutputResult::WriteFailed;
}

void DistributionWriter::adoptWrittenFile(const std::string& outputPath)
{
    // Reading the file back refreshes state_.file, so the flag tested next describes the new file
    // rather than the source. If it is not set, the written file stays on disk but neither
    // showPath nor the profile is changed here.
    settings_.openShowFile(outputPath);
    if (!state_.file.isDistribution) {
        report(kReadBackError);
        return;
    }
    state_.file.showPath = outputPath;
    settings_.readFileSettings(state_.file.showPath.view());
    services_.profile.writeString(profile::kSection, profile::kSlideShow, state_.file.showPath.view());
}

PathText DistributionWriter::distributorName() const
{
    // An update keeps the name already in the file, whoever runs it; a new distribution file takes
    // the current account's name.
    return state_.file.isDistribution ? state_.file.distributorName : platform::userAccountName();
}

void DistributionWriter::report(const std::string& text)
{
    services_.boxes.messageBox(text, platform::mb::kOkStop);
}
