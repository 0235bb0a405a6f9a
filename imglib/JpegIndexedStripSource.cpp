#include "imglib/JpegIndexedStripSource.h"

#include <algorithm>

#include "imglib/JpegSourceSupport.h"

namespace imglib {

namespace {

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
    prepareJpegSource(manager_, fill);
}

void JpegIndexedStripSource::attach(jpeg_decompress_struct& info)
{
    manager_.next_input_byte = nullptr;
    manager_.bytes_in_buffer = 0;
    info.src = &manager_;
}

boolean JpegIndexedStripSource::fill(j_decompress_ptr info)
{
    JpegIndexedStripSource& source = sourceOf(info);
    source.piece_.clear();
    // A piece may end within a byte and so hold none.
    while (source.piece_.empty() && source.stream_.next(source.piece_)) { }
    if (source.piece_.empty()) {
        return jpegSourceAtEnd(info);
    }
    source.manager_.next_input_byte = source.piece_.data();
    source.manager_.bytes_in_buffer = source.piece_.size();
    return TRUE;
}

} // namespace imglib
