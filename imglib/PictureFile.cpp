/*
 * Opens a regular file, fixes its size and reads it either by position or in sequence. open and
 * adopt both end in checkOpened, which sets the size_ that bounds later reads. readAt goes through
 * pread and leaves the descriptor's offset alone, while read and readAll move that offset and
 * position_ together.
 */
#include "imglib/PictureFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imglib/FileBuffers.h"
#include "imglib/ImgLib.h"

namespace imglib {

void FileBytesRelease::operator()(std::uint8_t* data) const
{
    releaseFileBuffer(data, mappedBytes);
}

PictureFile::~PictureFile()
{
    if (fd_ >= 0)
        close(fd_);
}

int PictureFile::open(const char* path)
{
    // O_NONBLOCK: opening a FIFO with no writer must not wait for one.
    fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    return checkOpened();
}

int PictureFile::adopt(int fd)
{
    // A negative fd is passed on as -1 for checkOpened to refuse. The duplicate shares its file
    // offset with the caller's fd, so reading here moves the caller's offset too.
    fd_ = fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (fd_ >= 0 && lseek(fd_, 0, SEEK_SET) != 0)
        return kImgLibBadArgument;
    return checkOpened();
}

int PictureFile::checkOpened()
{
    struct stat status { };
    if (fd_ < 0 || fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode))
        return kImgLibBadArgument;
    if (status.st_size <= 0)
        return kImgLibUnsupported;
    if (static_cast<unsigned long long>(status.st_size) > kImgLibMaxFileBytes)
        return kImgLibOutOfMemory;
    size_ = static_cast<std::size_t>(status.st_size);
    return kImgLibNoError;
}

std::size_t PictureFile::readAt(std::size_t offset, std::uint8_t* into, std::size_t bytes) const
{
    std::size_t done = 0;
    // With a size of 100, asking for 20 bytes at offset 90 gives 10; an offset of 100 or more
    // gives 0, so the subtraction cannot wrap.
    bytes = offset < size_ ? std::min(bytes, size_ - offset) : 0;
    while (done < bytes) {
        const ssize_t got = pread(fd_, into + done, bytes - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

long long PictureFile::read(std::uint8_t* into, std::size_t bytes)
{
    // position_ grows only by amounts limited here, so it never passes size_.
    bytes = std::min(bytes, size_ - position_);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::read(fd_, into + done, bytes - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    position_ += done;
    return static_cast<long long>(done);
}

int PictureFile::readAll(FileBytes& out)
{
    if (lseek(fd_, 0, SEEK_SET) != 0)
        return kImgLibBadArgument;
    position_ = 0;
    std::size_t mapped = 0;
    std::uint8_t* buffer = acquireFileBuffer(size_, mapped);
    if (buffer == nullptr)
        return kImgLibOutOfMemory;
    // Owns the buffer before the read, so that the error returns below release it.
    FileBytes bytes { decltype(FileBytes::data)(buffer, FileBytesRelease { mapped }), 0 };
    const long long got = read(buffer, size_);
    if (got < 0)
        return kImgLibBadArgument;
    if (got == 0)
        return kImgLibUnsupported;
    // What arrived, which is less than size_ if the file has shrunk since it was opened.
    bytes.size = static_cast<std::size_t>(got);
    out = std::move(bytes);
    return kImgLibNoError;
}

} // namespace imglib
