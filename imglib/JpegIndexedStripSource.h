#pragma once

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <vector>

#include "imglib/JpegIndexedStrip.h"

namespace imglib {

// libjpeg's data source for one strip of a JPEG cut from its entropy index
// (jpegOfIndexedStrip), made a piece at a time as the decoder asks: no more
// than a piece of the strip's shifted data is held at once. Reading past
// the end gives an end-of-image marker and a warning, as jpeg_mem_src does.
//
// The file's bytes, the index and the source outlive the decoder that reads
// them; the source must not move once attached. Its buffer is allocated
// here, never while libjpeg asks for data.
class JpegIndexedStripSource {
public:
    JpegIndexedStripSource(const std::uint8_t* jpeg, const JpegEntropyIndex& index, const JpegStrip& strip);
    JpegIndexedStripSource(const JpegIndexedStripSource&) = delete;
    JpegIndexedStripSource& operator=(const JpegIndexedStripSource&) = delete;

    // Makes this the source of `info` (created, before jpeg_read_header).
    void attach(jpeg_decompress_struct& info);

private:
    static boolean fill(j_decompress_ptr info);

    jpeg_source_mgr manager_ {}; // first: libjpeg's pointer to it is one to the source
    JpegIndexedStripStream stream_;
    std::vector<std::uint8_t> piece_;
};

} // namespace imglib
