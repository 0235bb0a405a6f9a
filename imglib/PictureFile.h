#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace imglib {

// The whole content of one picture file, read once into memory.
struct FileBytes {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
};

// Reads the regular file at path. Anything else (a directory, a FIFO, a
// device, a dangling link or a loop of links) is refused at once, without
// blocking; a file is never read past the size it had when it was opened, so a
// file that grows while it is read cannot make the read unbounded. Returns an
// ImgLib error code: kImgLibNoError with `out` filled, kImgLibBadArgument for
// a path that cannot be opened or is not a regular file or fails to read,
// kImgLibUnsupported for an empty file, kImgLibOutOfMemory for a file larger
// than kImgLibMaxFileBytes or memory that cannot be had.
int readPictureFile(const char* path, FileBytes& out);

} // namespace imglib
