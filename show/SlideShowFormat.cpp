/*
 * Tells list files from distribution files, reads a distribution file's header, interprets picture
 * lines and writes new distribution files. Classifying goes through a LineReader and looks for the
 * picture section text in any read, while header values come from an INI reader on the path
 * headerPath gives. Writing produces the header, ending in that same section line, and then the
 * source's lines, so the result classifies as a distribution.
 */
#include "show/SlideShowFormat.h"

#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "platform/IniReader.h"

namespace showformat {

namespace {

constexpr char kLineFeed = '\n';
constexpr std::size_t kBlankReadBytes = 1;
constexpr std::size_t kMinCopiedBytes = 2;

std::string_view bytesOf(const platform::LineReader::Buffer& buffer, std::size_t count)
{
    return std::string_view(buffer.data(), count);
}

bool opensForReading(const std::string& path)
{
    return platform::openRegularFile(path) != nullptr;
}

} // namespace

bool holdsPictureSection(std::string_view read)
{
    return read.find(kPictureSection) != std::string_view::npos;
}

SectionSearch findPictureSection(platform::LineReader& reader)
{
    SectionSearch search;
    platform::LineReader::Buffer buffer;
    // The search stops right after the read that holds the section, leaving the reader at what
    // follows it; linesRead counts the section line too.
    while (const std::size_t count = reader.read(buffer)) {
        ++search.linesRead;
        if (holdsPictureSection(bytesOf(buffer, count))) {
            search.found = true;
            break;
        }
    }
    return search;
}

FileKind classify(const std::string& path)
{
    platform::LineReader reader = platform::LineReader::open(path);
    if (!reader.isOpen())
        return FileKind::Unreadable;
    // A readable file without the section, even an empty one, is a list.
    return findPictureSection(reader).found ? FileKind::Distribution : FileKind::List;
}

std::string headerPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? std::string() : absolute.string();
}

PathText readDistributorName(const std::string& path)
{
    const platform::IniReader header(headerPath(path));
    return header.readString(kSettingsSection, kNameKey, kDefaultName);
}

ShowSettings readHeaderSettings(const std::string& path)
{
    const platform::IniReader header(headerPath(path));
    ShowSettings settings;
    settings.delay = header.readInt(kSettingsSection, kDelayKey, kDefaultDelay);
    settings.loop = header.readInt(kSettingsSection, kLoopKey, kDefaultLoop);
    settings.displayName = header.readInt(kSettingsSection, kDisplayNameKey, kDefaultDisplayName);
    return settings;
}

PictureLineKind pictureLineKind(std::size_t readBytes)
{
    // Tested first, so a single byte, such as the lone LF of an empty line, is blank whatever the
    // minimum below says.
    if (readBytes == kBlankReadBytes)
        return PictureLineKind::Blank;
    return readBytes < kMinPictureRead ? PictureLineKind::Error : PictureLineKind::Picture;
}

std::string_view picturePath(std::string_view read)
{
    if (!read.empty() && read.back() == kLineFeed)
        read.remove_suffix(1);
    return read;
}

std::string_view bareFileName(std::string_view path)
{
    const std::size_t separator = path.find_last_of(kFolderSeparators);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

PictureResolution resolvePicturePath(std::string_view path)
{
    PictureResolution resolution { false, std::string(path) };
    if (opensForReading(resolution.path)) {
        resolution.found = true;
        return resolution;
    }
    // The second try takes the bare name, relative to the current directory. If that fails too,
    // path keeps the bare name, not the one given.
    resolution.path = std::string(bareFileName(path));
    resolution.found = opensForReading(resolution.path);
    return resolution;
}

bool StreamSink::write(std::string_view bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
}

CopyResult copyReads(platform::LineReader& source, ByteSink& sink, std::size_t minBytes)
{
    platform::LineReader::Buffer buffer;
    while (const std::size_t count = source.read(buffer)) {
        // Reads below minBytes are dropped without an error; with kMinCopiedBytes that takes out
        // blank lines, which are a lone LF.
        if (count >= minBytes && !sink.write(bytesOf(buffer, count)))
            return CopyResult::WriteFailed;
    }
    // The loop ends on a count of 0 at the end and on failure alike, so failed() has to tell them
    // apart.
    return source.failed() ? CopyResult::ReadFailed : CopyResult::Complete;
}

std::string headerBytes(const DistributionHeader& header)
{
    std::string bytes;
    // The parts may view temporaries such as to_string's result: these live until the call ends,
    // and line copies them before that.
    const auto line = [&bytes](std::initializer_list<std::string_view> parts) {
        for (std::string_view part : parts)
            bytes.append(part);
        bytes.push_back(kLineFeed);
    };
    // A header line is one line whatever the name holds.
    const std::string_view name = header.name.view().substr(0, header.name.view().find_first_of("\r\n"));
    line({ "[", kSettingsSection, "]" });
    line({ kNameKey, "=", name });
    line({ kDelayKey, "=", std::to_string(header.settings.delay) });
    line({ kLoopKey, "=", std::to_string(header.settings.loop) });
    line({ kDisplayNameKey, "=", std::to_string(header.settings.displayName) });
    // An option at its default gets no line, so outside restricted mode the profile may still set
    // it when the file is played.
    for (const ShowOptionRow& row : showOptionRows()) {
        if (!holdsDefault(row, header.options))
            line({ row.name, "=", row.write(header.options) });
    }
    line({});
    line({ kPictureSection });
    return bytes;
}

CopyResult writeDistributionBytes(
    const DistributionHeader& header, platform::LineReader& source, ByteSink& sink)
{
    // The header goes first; if it cannot be written, source is left unread. Copying then starts
    // from wherever source stands.
    if (!sink.write(headerBytes(header)))
        return CopyResult::WriteFailed;
    return copyReads(source, sink, kMinCopiedBytes);
}

} // namespace showformat
