#pragma once

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace imglib {

// What the library's own libjpeg data sources share. Their fill_input_buffer
// never fails: past its data a source hands libjpeg jpegSourceAtEnd's marker,
// so skipping can always ask for more.

// Sets `manager` up to take its bytes from `fill`, with the shared skipping,
// an empty start and end, and `resync` for a restart marker out of turn.
void prepareJpegSource(jpeg_source_mgr& manager, boolean (*fill)(j_decompress_ptr),
    boolean (*resync)(j_decompress_ptr, int) = jpeg_resync_to_restart);

// Ends a source's data as jpeg_mem_src does: a warning, then an
// end-of-image marker.
boolean jpegSourceAtEnd(j_decompress_ptr info);

} // namespace imglib
