/*
 * Takes a file's size and modification time from a single stat call.
 */
#include "platform/FileStamp.h"

#include <sys/stat.h>

namespace platform {

namespace {

constexpr std::int64_t kNsPerSecond = 1000000000;

} // namespace

std::optional<FileStamp> fileStamp(const std::string& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    // Seconds become nanoseconds before the remainder is added: 2 s and 5 ns give 2000000005.
    return FileStamp { std::uint64_t(info.st_size),
        std::int64_t(info.st_mtim.tv_sec) * kNsPerSecond + info.st_mtim.tv_nsec };
}

} // namespace platform
