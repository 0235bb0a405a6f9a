#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// What tells one version of a file from another without reading it: its size
// in bytes and its modification time in nanoseconds since the epoch.
struct FileStamp {
    std::uint64_t bytes = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path (links followed), or nothing when it cannot
// be read.
std::optional<FileStamp> fileStamp(const std::string& path);

} // namespace platform
