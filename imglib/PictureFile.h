#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace imglib {

// Gives a FileBytes buffer back (releaseFileBuffer).
struct FileBytesRelease {
    std::size_t mappedBytes = 0;
    void operator()(std::uint8_t* data) const;
};

// The whole content of one picture file, read once into memory. The buffer is
// page memory of its own (acquireFileBuffer), returned to the system when the
// bytes go or kept as the one spare file buffer, so that no file leaves its
// size behind in the heap.
struct FileBytes {
    std::unique_ptr<std::uint8_t[], FileBytesRelease> data;
    std::size_t size = 0;
};

// One picture file, open for reading. Only a regular file is opened: anything
// else (a directory, a FIFO, a device, a dangling link or a loop of links) is
// refused at once, without blocking. The file is never read past the size it
// had when it was opened, so a file that grows while it is read cannot make
// the read unbounded.
class PictureFile {
public:
    PictureFile() = default;
    ~PictureFile();
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    // Opens the file at path. Returns an ImgLib error code: kImgLibNoError,
    // kImgLibBadArgument for a path that cannot be opened or is not a regular
    // file, kImgLibUnsupported for an empty file, kImgLibOutOfMemory for a
    // file larger than kImgLibMaxFileBytes.
    int open(const char* path);
    // The same for a file the caller has open for reading: the file is read
    // through a duplicate of fd from its start, and fd stays the caller's.
    int adopt(int fd);

    // The size the file had when it was opened, in bytes.
    std::size_t size() const { return size_; }

    // Copies up to `bytes` bytes from byte `offset` of the file into `into`
    // without moving the read position; returns how many there were (0 at or
    // past the end, or on a read error).
    std::size_t readAt(std::size_t offset, std::uint8_t* into, std::size_t bytes) const;

    // The same from the start of the file.
    std::size_t peek(std::uint8_t* into, std::size_t bytes) const { return readAt(0, into, bytes); }

    // Reads up to `bytes` bytes from the read position on; returns how many
    // arrived (0 at the end), or -1 on a read error.
    long long read(std::uint8_t* into, std::size_t bytes);

    // Reads the whole file from its start. kImgLibNoError with `out` filled,
    // kImgLibBadArgument when the read fails, kImgLibUnsupported when nothing
    // could be read, kImgLibOutOfMemory when memory cannot be had.
    int readAll(FileBytes& out);

private:
    int checkOpened();

    int fd_ = -1;
    std::size_t size_ = 0;
    std::size_t position_ = 0;
};

} // namespace imglib
