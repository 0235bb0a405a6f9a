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
constexpr std::size_t kCopyChunkBytes = std::size_t { 64 } * 1024;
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

// Whether the user may open the file for writing, asked of the kernel by
// opening it (without emptying it), so that every rule of the file system
// counts: permission bits, ACLs, a read-only mount, an immutable file.
bool mayWrite(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Gives the new file at fd the owner, group and mode of the file it is to
// replace. False when the owner or the group cannot be kept.
bool keepOwnerAndMode(int fd, const struct stat& replaced)
{
    struct stat made { };
    if (::fstat(fd, &made) != 0)
        return false;
    // The owner first: a change of owner clears set-id bits that the mode
    // then puts back where they belong.
    if ((made.st_uid != replaced.st_uid || made.st_gid != replaced.st_gid)
        && ::fchown(fd, replaced.st_uid, replaced.st_gid) != 0)
        return false;
    return ::fchmod(fd, replaced.st_mode & kPermissionBits) == 0;
}

// An anonymous temporary file, read and write; it vanishes when closed.
int anonymousFile()
{
    std::FILE* file = std::tmpfile();
    if (!file)
        return -1;
    const int fd = ::dup(::fileno(file));
    std::fclose(file);
    return fd;
}

bool writeAll(int fd, const char* bytes, std::size_t count, off_t offset)
{
    while (count > 0) {
        const ssize_t written = ::pwrite(fd, bytes, count, offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

// Copies every byte of from over the start of to and cuts to at their end;
// the number of bytes copied, or -1 when a read or a write fails.
off_t copyOver(int from, int to)
{
    char chunk[kCopyChunkBytes];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(from, chunk, sizeof chunk, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        if (!writeAll(to, chunk, static_cast<std::size_t>(got), offset))
            return -1;
        offset += got;
    }
    return ::ftruncate(to, offset) == 0 ? offset : -1;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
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
    if (::stat(target_.c_str(), &info) != 0) {
        if (!createTemporary())
            return false;
        adoptDefaultPermissions();
        return true;
    }
    if (!S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (!mayWrite(target_))
        return false;
    if (info.st_nlink == 1 && createTemporary()) {
        if (keepOwnerAndMode(fd_, info))
            return true;
        discard();
    }
    return openInPlace();
}

bool ReplacementFile::createTemporary()
{
    temporary_ = (fs::path(target_).parent_path() / kTemporaryName).string();
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0)
        temporary_.clear();
    return fd_ >= 0;
}

void ReplacementFile::adoptDefaultPermissions()
{
    ::fchmod(fd_, kNewFileMode & ~currentUmask());
}

bool ReplacementFile::openInPlace()
{
    inPlaceFd_ = ::open(target_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (inPlaceFd_ >= 0)
        oldBytesFd_ = anonymousFile();
    if (oldBytesFd_ >= 0 && copyOver(inPlaceFd_, oldBytesFd_) >= 0)
        fd_ = anonymousFile();
    if (fd_ >= 0)
        return true;
    const int error = errno;
    discard();
    errno = error;
    return false;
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
    const bool committed = fd_ >= 0 && !failed_ && (inPlace() ? commitInPlace() : commitReplacement());
    discard();
    return committed;
}

bool ReplacementFile::commitReplacement()
{
    const bool flushed = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!flushed || !closed || std::rename(temporary_.c_str(), target_.c_str()) != 0)
        return false;
    temporary_.clear();
    syncFolder(target_);
    return true;
}

bool ReplacementFile::commitInPlace()
{
    if (copyOver(fd_, inPlaceFd_) >= 0 && ::fsync(inPlaceFd_) == 0)
        return true;
    // The old bytes fitted before, so they fit again.
    copyOver(oldBytesFd_, inPlaceFd_);
    ::fsync(inPlaceFd_);
    return false;
}

void ReplacementFile::discard()
{
    closeFd(fd_);
    closeFd(inPlaceFd_);
    closeFd(oldBytesFd_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    failed_ = false;
}

} // namespace platform
