#include "platform/ReplacementFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinkHops = 40; // the kernel's own limit on a chain of links
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 07777;
// A hidden name of a fixed length, so that a long file name never makes the
// temporary name too long for its folder.
constexpr const char* kTemporaryName = ".lumaro-write-XXXXXX";

// The destination with every symbolic link along the last component followed;
// empty (errno ELOOP) for a chain that never ends.
std::string followLinks(const std::string& destination)
{
    fs::path path(destination);
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(path, error))
            return path.string();
        const fs::path next = fs::read_symlink(path, error);
        if (error)
            return path.string();
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    errno = ELOOP;
    return std::string();
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Syncs the folder so that the rename itself survives a power cut; best effort.
void syncFolder(const std::string& file)
{
    const fs::path folder = fs::path(file).parent_path();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

ReplacementFile::~ReplacementFile()
{
    discard();
}

bool ReplacementFile::open(const std::string& destination)
{
    discard();
    target_ = followLinks(destination);
    if (target_.empty())
        return false;
    struct stat info { };
    targetExists_ = ::stat(target_.c_str(), &info) == 0;
    if (targetExists_ && !S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (!createTemporary())
        return false;
    adoptPermissions();
    return true;
}

bool ReplacementFile::createTemporary()
{
    temporary_ = (fs::path(target_).parent_path() / kTemporaryName).string();
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0)
        temporary_.clear();
    return fd_ >= 0;
}

void ReplacementFile::adoptPermissions()
{
    struct stat info { };
    if (targetExists_ && ::stat(target_.c_str(), &info) == 0) {
        // The owner first: a change of owner clears set-id bits that the
        // mode then puts back where they belong.
        if (info.st_uid != ::geteuid() || info.st_gid != ::getegid())
            static_cast<void>(::fchown(fd_, info.st_uid, info.st_gid));
        ::fchmod(fd_, info.st_mode & kPermissionBits);
    } else {
        ::fchmod(fd_, kNewFileMode & ~currentUmask());
    }
}

bool ReplacementFile::write(std::string_view bytes)
{
    while (!failed_ && !bytes.empty()) {
        const ssize_t written = fd_ < 0 ? -1 : ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            failed_ = true;
        else
            bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return !failed_;
}

bool ReplacementFile::commit()
{
    const bool flushed = fd_ >= 0 && !failed_ && ::fsync(fd_) == 0;
    const bool closed = fd_ >= 0 && ::close(fd_) == 0;
    fd_ = -1;
    if (!flushed || !closed || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temporary_.clear();
    syncFolder(target_);
    return true;
}

void ReplacementFile::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    failed_ = false;
}

} // namespace platform
