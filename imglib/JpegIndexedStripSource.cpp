#include "imglib/JpegIndexedStripSource.h"

#include <algorithm>

#include <jerror.h>

namespace imglib {

namespace {

constexpr std::uint8_t kEndOfImage[] = { 0xFF, 0xD9 };
// A piece of data, each byte stuffed at the worst, and the end marker.
constexpr std::size_t kMaxDataPieceBytes = JpegIndexedStripStream::kPieceBytes * 2 + 16;

JpegIndexedStripSource& sourceOf(j_decompress_ptr info)
{
    return *reinterpret_cast<JpegIndexedStripSource*>(info->src);
}

} // namespace

JpegIndexedStripSource::JpegIndexedStripSource(
    const std::uint8_t* jpeg, const JpegEntropyIndex& index, const JpegStrip& strip)
    : stream_(jpeg, index, strip)
{
    piece_.reserve(std::max(stream_.firstPieceBytes(), kMaxDataPieceBytes));
    manager_.init_source = start;
    manager_.fill_input_buffer = fill;
    manager_.skip_input_data = skip;
    manager_.resync_to_restart = jpeg_resync_to_restart;
    manager_.term_source = end;
}

void JpegIndexedStripSource::attach(jpeg_decompress_struct& info)
{
    manager_.next_input_byte = nullptr;
    manager_.bytes_in_buffer = 0;
    info.src = &manager_;
}

void JpegIndexedStripSource::start(j_decompress_ptr)
{ }

boolean JpegIndexedStripSource::fill(j_decompress_ptr info)
{
    JpegIndexedStripSource& source = sourceOf(info);
    source.piece_.clear();
    // A piece may end within a byte and so hold none.
    while (source.piece_.empty() && source.stream_.next(source.piece_)) { }
    if (source.piece_.empty()) {
        WARNMS(info, JWRN_JPEG_EOF);
        source.manager_.next_input_byte = kEndOfImage;
        source.manager_.bytes_in_buffer = sizeof kEndOfImage;
        return TRUE;
    }
    source.manager_.next_input_byte = source.piece_.data();
    source.manager_.bytes_in_buffer = source.piece_.size();
    return TRUE;
}

void JpegIndexedStripSource::skip(j_decompress_ptr info, long count)
{
    jpeg_source_mgr& manager = sourceOf(info).manager_;
    auto left = static_cast<std::size_t>(count > 0 ? count : 0);
    while (left > manager.bytes_in_buffer) {
        left -= manager.bytes_in_buffer;
        fill(info);
    }
    manager.next_input_byte += left;
    manager.bytes_in_buffer -= left;
}

void JpegIndexedStripSource::end(j_decompress_ptr)
{ }

} // namespace imglib
