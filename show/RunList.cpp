/*
 * Keeps a picture list on disk, in a folder of its own, for as long as the object lives. create()
 * makes the folder, write() fills a side file and renames it into place, and the destructor clears
 * everything. A path goes in directly when the line rules allow it, else through a numbered link,
 * which links_ remembers until the next write.
 */
#include "show/RunList.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/LineReader.h"
#include "show/SlideShowFormat.h"

namespace {

constexpr const char* kListName = "show.lst";
constexpr const char* kFolderPattern = "lumaro-play-XXXXXX";
// A line is read whole with its LF up to this many bytes before it.
constexpr std::size_t kMaxLineBytes = platform::LineReader::kMaxReadBytes - 1;
// Fewer bytes and their LF read as an error line.
constexpr std::size_t kMinLineBytes = showformat::kMinPictureRead - 1;

bool isFolder(const char* path)
{
    struct stat status { };
    return path && *path && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// Both bounds leave room for the LF: a path of kMinLineBytes reads as exactly kMinPictureRead
// bytes, one of kMaxLineBytes fills a whole read.
bool fitsOnALine(const std::string& path)
{
    return path.size() >= kMinLineBytes && path.size() <= kMaxLineBytes
        && path.find_first_of("\r\n") == std::string::npos && !showformat::holdsPictureSection(path);
}

} // namespace

std::string RunList::runtimeFolder()
{
    for (const char* variable : { "XDG_RUNTIME_DIR", "TMPDIR" }) {
        const char* folder = std::getenv(variable);
        if (isFolder(folder))
            return folder;
    }
    return "/tmp";
}

std::unique_ptr<RunList> RunList::create(std::string& error)
{
    std::string pattern = runtimeFolder() + "/" + kFolderPattern;
    // mkdtemp() replaces the X's inside pattern, so afterwards pattern is the real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = pattern + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<RunList>(new RunList(pattern));
}

RunList::RunList(std::string folder)
    : folder_(std::move(folder))
    , listPath_(folder_ + "/" + kListName)
{ }

RunList::~RunList()
{
    // Links are removed, not followed, so the pictures they lead to stay; the error code keeps a
    // failed removal from throwing.
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

bool RunList::write(const std::vector<std::string>& pictures)
{
    // Link names are numbered from 1 on each write, and symlink() fails on a name that exists, so
    // the old ones go first.
    removeLinks();
    const std::string fresh = listPath_ + ".new";
    platform::FileHandle file(std::fopen(fresh.c_str(), "wb"));
    bool written = file != nullptr;
    for (std::size_t index = 0; written && index < pictures.size(); ++index) {
        const std::optional<std::string> line = lineFor(pictures[index], index);
        if (line)
            written = std::fputs((*line + "\n").c_str(), file.get()) >= 0;
    }
    // Flushing brings out a write error still hidden in the buffer before the rename can publish
    // the file.
    written = written && std::fflush(file.get()) == 0;
    file.reset();
    if (!written || std::rename(fresh.c_str(), listPath_.c_str()) != 0) {
        std::remove(fresh.c_str());
        return false;
    }
    return true;
}

// A picture no line can carry and no link can stand for is left out: its
// path would be read as other lines.
std::optional<std::string> RunList::lineFor(const std::string& picture, std::size_t index)
{
    if (fitsOnALine(picture))
        return picture;
    std::string link = folder_ + "/" + std::to_string(index + 1);
    if (::symlink(picture.c_str(), link.c_str()) != 0)
        return std::nullopt;
    links_.push_back(link);
    return link;
}

void RunList::removeLinks()
{
    for (const std::string& link : links_)
        ::unlink(link.c_str());
    links_.clear();
}
