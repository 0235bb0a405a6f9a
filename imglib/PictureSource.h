#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imglib/PictureFile.h"

namespace imglib {

// One picture file as the decoders see it: its first bytes, peeked once when
// the source is made, for recognising the format; the file as a stream from
// its start, for readers that decode as they read; and the whole file in
// memory, read on the first request and kept until the source goes, for
// readers whose library needs it whole. A reader uses either the stream or
// the whole file. The file and the path are borrowed and must outlive the
// source.
class PictureSource {
public:
    // Enough for every recogniser and header check of the decoder table.
    static constexpr std::size_t kHeadBytes = 4096;

    PictureSource(PictureFile& file, const char* path);

    // The file's first bytes (fewer for a shorter file).
    const std::uint8_t* head() const { return head_; }
    std::size_t headSize() const { return headSize_; }
    // True when the file holds `magic` at byte `at`, within the first bytes.
    bool holdsAt(std::size_t at, const void* magic, std::size_t bytes) const
    {
        return at <= headSize_ && headSize_ - at >= bytes && std::memcmp(head_ + at, magic, bytes) == 0;
    }

    // The path the file was opened by (a reader may take a format hint from
    // its suffix).
    const char* path() const { return path_; }

    // The file, for streaming and random access; its read position starts at
    // the beginning.
    PictureFile& file() { return file_; }

    // The whole file; kImgLibNoError with `data` and `size` set, or the
    // error of PictureFile::readAll.
    int wholeFile(const std::uint8_t*& data, std::size_t& size);

private:
    PictureFile& file_;
    const char* path_;
    std::uint8_t head_[kHeadBytes];
    std::size_t headSize_ = 0;
    FileBytes whole_;
    bool haveWhole_ = false;
};

} // namespace imglib
