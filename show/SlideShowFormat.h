#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/BoundedText.h"
#include "base/ShowOptions.h"
#include "base/ShowState.h"
#include "platform/LineReader.h"

// The two slide-show file formats as every reader and the writer see them. A
// list file is picture lines only. A distribution file is an INI-style header
// (section "Settings": the distributor's name and the three show settings),
// then a line holding "[ImageFiles]", then the picture lines. Nothing here
// talks to the user: each caller reports failures in its own words.
namespace showformat {

// The text whose first occurrence on a line ends the header (case-sensitive,
// anywhere in the line).
inline constexpr std::string_view kPictureSection = "[ImageFiles]";

// The header's keys, all in section "Settings", with the values a reader
// takes when a key is missing. Loop and display name default to on.
inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kNameKey = "name";
inline constexpr const char* kDelayKey = "delay";
inline constexpr const char* kLoopKey = "loop";
inline constexpr const char* kDisplayNameKey = "display name";
inline constexpr const char* kDefaultName = "bam";
inline constexpr int kDefaultDelay = 5;
inline constexpr int kDefaultLoop = 5;
inline constexpr int kDefaultDisplayName = 5;

// ---- Finding the picture section -------------------------------------------

// True when the bytes of one read hold "[ImageFiles]".
bool holdsPictureSection(std::string_view read);

// Reads from where the reader stands until a read holds "[ImageFiles]" (that
// read included) or no read succeeds. The next read is the first picture line.
struct SectionSearch {
    bool found = false;
    int linesRead = 0; // successful reads, the "[ImageFiles]" line included
};
SectionSearch findPictureSection(platform::LineReader& reader);

enum class FileKind { Unreadable, List, Distribution };
// Opens the file at path (regular files only) and classifies it: a
// distribution file when any read holds "[ImageFiles]".
FileKind classify(const std::string& path);

// ---- Reading the header ----------------------------------------------------

// The path the header is read by: the file's absolute path, resolved against
// the current directory now. Empty when it cannot be made.
std::string headerPath(const std::string& path);
// The header's "name", cut to 260 characters; "bam" when it is missing.
PathText readDistributorName(const std::string& path);
// The header's delay, loop and display name, each its default when missing.
// The delay is taken as it stands: range checks are the settings' business.
ShowSettings readHeaderSettings(const std::string& path);

// ---- Taking a picture line -------------------------------------------------

enum class PictureLineKind {
    Picture, // five bytes or more as read
    Blank, // exactly one byte: a lone LF, or one character ending the file
    Error, // two to four bytes, or nothing at all
};
inline constexpr std::size_t kMinPictureRead = 5;

PictureLineKind pictureLineKind(std::size_t readBytes);

// The picture path of a read: the read less one trailing LF, nothing else
// trimmed (blanks and a stray CR stay part of the path).
std::string_view picturePath(std::string_view read);

// The folder separators of a path in a slide-show file: both platforms' kinds.
inline constexpr std::string_view kFolderSeparators = "\\/";

// The part of path after its last folder separator, '\' or '/'; the whole
// path when it has neither.
std::string_view bareFileName(std::string_view path);

// The path tried as written, then by its bare file name, each relative to the
// current directory when not absolute. found tells whether one opened (as a
// regular file, for reading); path is the form that opened, or the form last
// tried when neither did.
struct PictureResolution {
    bool found = false;
    std::string path;
};
PictureResolution resolvePicturePath(std::string_view path);

// ---- Writing a distribution file ------------------------------------------

// Where written bytes go. write() answers false when not every byte was
// written; the bytes already written stay written.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(std::string_view bytes) = 0;
};

// A sink over a C stream (borrowed; not closed here).
class StreamSink : public ByteSink {
public:
    explicit StreamSink(std::FILE* stream)
        : stream_(stream)
    { }
    bool write(std::string_view bytes) override;

private:
    std::FILE* stream_;
};

// The header values as the writer writes them.
struct DistributionHeader {
    PathText name;
    ShowSettings settings;
    ShowOptions options {};
};

enum class CopyResult {
    Complete, // every read written, the source read to its end
    WriteFailed, // a write failed; copying stopped there
    ReadFailed, // the source stopped before its end (a read error)
};

// Copies every read of at least minBytes bytes from source, unchanged, to
// sink, until the source ends; shorter reads are dropped.
CopyResult copyReads(platform::LineReader& source, ByteSink& sink, std::size_t minBytes);

// The seven header lines, each ending with LF, with a line "name=text" after
// "display name=" for every presentation option that differs from its
// default, in the table's order (so a header of defaults is the seven lines
// alone). The name is written up to its first line end, if it holds one, so
// that it stays one line.
std::string headerBytes(const DistributionHeader& header);

// The bytes of a distribution file: the header lines, then every read of the
// source of two bytes or more unchanged (blank lines vanish, a line longer than
// a read passes through whole, a last line without LF stays without it).
// Stops at the first write that fails.
CopyResult writeDistributionBytes(
    const DistributionHeader& header, platform::LineReader& source, ByteSink& sink);

} // namespace showformat
