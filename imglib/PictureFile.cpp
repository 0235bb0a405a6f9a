#include "imglib/PictureFile.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imglib/ImgLib.h"

namespace imglib {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd)
    { }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads up to `size` bytes; returns how many arrived before the end of the
// file, or -1 on a read error.
long long readUpTo(int fd, std::uint8_t* into, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, into + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return static_cast<long long>(done);
}

} // namespace

int readPictureFile(const char* path, FileBytes& out)
{
    // O_NONBLOCK: opening a FIFO with no writer must not wait for one.
    const FileDescriptor file(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status { };
    if (file.get() < 0 || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return kImgLibBadArgument;
    if (status.st_size <= 0)
        return kImgLibUnsupported;
    if (static_cast<unsigned long long>(status.st_size) > kImgLibMaxFileBytes)
        return kImgLibOutOfMemory;
    const auto size = static_cast<std::size_t>(status.st_size);
    std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[size]);
    if (!data)
        return kImgLibOutOfMemory;
    const long long got = readUpTo(file.get(), data.get(), size);
    if (got < 0)
        return kImgLibBadArgument;
    if (got == 0)
        return kImgLibUnsupported;
    out.data = std::move(data);
    out.size = static_cast<std::size_t>(got);
    return kImgLibNoError;
}

} // namespace imglib
