#pragma once

#include <string>
#include <string_view>

#include "base/BoundedText.h"

namespace platform {

// Reads values from an INI-style file named by path: "[section]" lines, then
// "key=value" lines. The file is read afresh on every call, so a change on
// disk is seen at once; callers give an absolute path so the answer never
// depends on the working directory at the time of the call.
//
// - Section and key names match without regard to ASCII letter case; blanks
//   (spaces and tabs) around names and values are ignored.
// - Lines end with LF, CR LF or a lone CR. A line whose first non-blank
//   character is ';' is a comment. A line without '=' is not a key.
// - A key before the first section line belongs to no section and is never
//   found. A section that appears twice is one section: the first occurrence
//   of a key in file order counts.
// - A value enclosed in a matching pair of double or single quotes loses them.
// - Only a regular file is read (a FIFO, a directory or a device gives the
//   default at once), with bounded memory per line however long the line.
//
// A file that cannot be read is a file without the key: the default is the
// answer. Nothing here reports to the user.
class IniReader {
public:
    explicit IniReader(std::string path)
        : path_(std::move(path))
    { }

    const std::string& path() const { return path_; }

    // The key's text, cut to 260 characters; defaultValue when the key is missing.
    PathText readString(std::string_view section, std::string_view key, std::string_view defaultValue) const;

    // The key's value read as an integer: leading blanks, an optional sign and
    // decimal digits, anything after them ignored; 0 when the value has no
    // digits, held at the int range when it is larger; defaultValue when the
    // key is missing or its value is empty ("delay=" reads as no delay key).
    int readInt(std::string_view section, std::string_view key, int defaultValue) const;

private:
    std::string path_;
};

} // namespace platform
