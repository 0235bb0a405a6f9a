/*
 * Fills in the libjpeg source callbacks that do not depend on where the bytes come from; the
 * caller's `fill` supplies the bytes and turns to jpegSourceAtEnd once it has no more.
 */
#include "imglib/JpegSourceSupport.h"

#include <cstddef>
#include <cstdint>

#include <jerror.h>

namespace imglib {

namespace {

constexpr std::uint8_t kEndOfImage[] = { 0xFF, 0xD9 };

void ignore(j_decompress_ptr)
{ }

void skip(j_decompress_ptr info, long count)
{
    jpeg_source_mgr& manager = *info->src;
    auto left = static_cast<std::size_t>(count > 0 ? count : 0);
    // A skip may span several buffers. Past the data each refill brings the two marker bytes, so
    // the loop still ends.
    while (left > manager.bytes_in_buffer) {
        left -= manager.bytes_in_buffer;
        manager.fill_input_buffer(info);
    }
    manager.next_input_byte += left;
    manager.bytes_in_buffer -= left;
}

} // namespace

void prepareJpegSource(
    jpeg_source_mgr& manager, boolean (*fill)(j_decompress_ptr), boolean (*resync)(j_decompress_ptr, int))
{
    manager.init_source = ignore;
    manager.fill_input_buffer = fill;
    manager.skip_input_data = skip;
    manager.resync_to_restart = resync;
    manager.term_source = ignore;
}

boolean jpegSourceAtEnd(j_decompress_ptr info)
{
    WARNMS(info, JWRN_JPEG_EOF);
    info->src->next_input_byte = kEndOfImage;
    info->src->bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

} // namespace imglib
