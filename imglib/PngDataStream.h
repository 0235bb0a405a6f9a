#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <zlib.h>

#include "imglib/PictureFile.h"

namespace imglib {

// A PNG's picture data as it inflates, read from its IDAT chunks in the file
// a piece at a time (the compressed bytes are never held whole), each chunk's
// CRC checked. The zlib stream's own checksum is not checked: the chunks'
// CRCs cover the same bytes. Reads the file by offset only, so another
// reader of the same file may go on meanwhile; the file is borrowed and
// must outlive the stream. One thread at a time.
class PngDataStream {
public:
    // `firstChunk`: the offset of the first IDAT chunk's length field.
    PngDataStream(const PictureFile& file, std::size_t firstChunk);
    ~PngDataStream();
    PngDataStream(const PngDataStream&) = delete;
    PngDataStream& operator=(const PngDataStream&) = delete;

    // False when zlib could not be set up or no IDAT chunk starts at
    // `firstChunk`: nothing to inflate.
    bool started() const { return started_; }

    // Inflates exactly `bytes` more bytes of picture data into `into`. False
    // for damage: a wrong CRC, a chunk other than IDAT, or the stream ending,
    // before that many bytes came; a zlib error; the file cut short.
    bool inflate(std::uint8_t* into, std::size_t bytes);

    // Once the picture's bytes are inflated: skips the rest of the chunk they
    // ended in, checking its CRC. True with `next` the offset of the chunk
    // after it; what follows the picture's bytes in the stream is not read.
    bool finish(std::size_t& next);

private:
    bool beginChunk();
    bool endChunk();
    bool nextPiece();
    bool readExactly(std::uint8_t* into, std::size_t bytes);
    std::size_t buffered();

    const PictureFile& file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t fileAt_; // where the next read of the file starts
    std::size_t begin_ = 0; // unread bytes of the buffer: [begin_, end_)
    std::size_t end_ = 0;
    std::uint32_t chunkLeft_ = 0; // data bytes of the current chunk not yet handed to zlib
    std::uint32_t crc_ = 0;
    z_stream zlib_ {};
    bool zlibReady_ = false;
    bool started_ = false;
    bool failed_ = false;
};

} // namespace imglib
