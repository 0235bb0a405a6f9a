/*
 * Presents one strip as a complete JPEG by handing libjpeg five pieces in turn: header, replaced
 * height, rest of the header, entropy data and an end marker. attach() rewinds to the first piece,
 * fill() moves on by one whenever libjpeg needs more bytes, and resync() reconciles the file's
 * restart numbers with those libjpeg counts from zero.
 */
#include "imglib/JpegStripSource.h"

#include "imglib/JpegSourceSupport.h"

namespace imglib {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kEndOfImage[] = { kMarker, 0xD9 };
constexpr unsigned kRestartNumbers = 8;

JpegStripSource& sourceOf(j_decompress_ptr info)
{
    return *reinterpret_cast<JpegStripSource*>(info->src);
}

} // namespace

JpegStripSource::JpegStripSource(
    const std::uint8_t* jpeg, const JpegStripMap& map, const JpegStripBytes& strip)
    : height_ { std::uint8_t(strip.height >> 8), std::uint8_t(strip.height) }
    , firstRestart_(strip.firstRestart)
{
    const std::size_t afterHeight = map.heightOffset + height_.size();
    pieces_ = { Piece { jpeg, map.heightOffset }, Piece { height_.data(), height_.size() },
        Piece { jpeg + afterHeight, map.headerBytes - afterHeight },
        Piece { jpeg + strip.dataBegin, strip.dataEnd - strip.dataBegin },
        Piece { kEndOfImage, sizeof kEndOfImage } };
    prepareJpegSource(manager_, fill, resync);
}

void JpegStripSource::attach(jpeg_decompress_struct& info)
{
    next_ = 0;
    // An empty buffer makes libjpeg call fill() before it reads its first byte.
    manager_.next_input_byte = nullptr;
    manager_.bytes_in_buffer = 0;
    info.src = &manager_;
}

boolean JpegStripSource::fill(j_decompress_ptr info)
{
    JpegStripSource& source = sourceOf(info);
    if (source.next_ < kPieces) {
        const Piece& piece = source.pieces_[source.next_++];
        source.manager_.next_input_byte = piece.bytes;
        source.manager_.bytes_in_buffer = piece.size;
        return TRUE;
    }
    return jpegSourceAtEnd(info);
}

// `desired` counts the strip's own markers; the file's number of that
// marker is `firstRestart_` further on.
boolean JpegStripSource::resync(j_decompress_ptr info, int desired)
{
    const JpegStripSource& source = sourceOf(info);
    // With firstRestart_ 5, the marker libjpeg wants as 4 is the file's RST1: (4 + 5) % 8 = 1.
    const int expected = int(JPEG_RST0 + (unsigned(desired) + source.firstRestart_) % kRestartNumbers);
    if (info->unread_marker == expected) {
        // Marks the restart as consumed, so decoding goes on with the data after it.
        info->unread_marker = 0;
        return TRUE;
    }
    return jpeg_resync_to_restart(info, desired);
}

} // namespace imglib
