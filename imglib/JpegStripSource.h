#pragma once

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <array>
#include <cstddef>
#include <cstdint>

#include "imglib/JpegStrips.h"

namespace imglib {

// libjpeg's data source for one strip of a JPEG (jpegStripBytes), read in
// place from the file's bytes: nothing of the entropy data is copied, and
// the file's restart numbers are taken for those the strip's own JPEG would
// carry. Any other restart marker goes to libjpeg's own recovery, which
// warns. Reading past the end gives an end-of-image marker and a warning, as
// jpeg_mem_src does.
//
// The file's bytes and the source outlive the decoder that reads them; the
// source must not move once attached.
class JpegStripSource {
public:
    JpegStripSource(const std::uint8_t* jpeg, const JpegStripMap& map, const JpegStripBytes& strip);
    JpegStripSource(const JpegStripSource&) = delete;
    JpegStripSource& operator=(const JpegStripSource&) = delete;

    // Makes this the source of `info` (created, before jpeg_read_header).
    void attach(jpeg_decompress_struct& info);

private:
    struct Piece {
        const std::uint8_t* bytes;
        std::size_t size;
    };
    static constexpr std::size_t kPieces = 5;

    static boolean fill(j_decompress_ptr info);
    static boolean resync(j_decompress_ptr info, int desired);

    jpeg_source_mgr manager_ {}; // first: libjpeg's pointer to it is one to the source
    std::array<std::uint8_t, 2> height_ {};
    std::array<Piece, kPieces> pieces_ {};
    std::size_t next_ = 0; // the piece fill() hands out next
    unsigned firstRestart_ = 0;
};

} // namespace imglib
