/*
 * Turns consecutive IDAT chunks into inflated bytes through one fixed buffer that zlib reads from
 * directly. inflate() asks nextPiece() for input whenever zlib has used up what it was given, and
 * nextPiece() crosses chunk borders through endChunk() and beginChunk(), which read from the same
 * buffer. The CRC grows with each piece handed on and is compared when the chunk's data runs out.
 * finish() comes after the last inflate() and turns the buffer position back into a file offset.
 */
#include "imglib/PngDataStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace imglib {

namespace {

constexpr std::size_t kReadBytes = std::size_t(256) << 10;
constexpr std::uint32_t kLongestChunk = 0x7FFFFFFFu;
constexpr int kWindowBits = 15;
constexpr std::uint8_t kDataType[4] = { 'I', 'D', 'A', 'T' };

std::uint32_t bigEndian(const std::uint8_t* bytes)
{
    // Each byte is widened first, so that a top byte of 0x80 or more is not shifted into the sign
    // of an int.
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8
        | bytes[3];
}

} // namespace

PngDataStream::PngDataStream(const PictureFile& file, std::size_t firstChunk)
    : file_(file)
    , buffer_(new std::uint8_t[kReadBytes])
    , fileAt_(firstChunk)
{
    zlibReady_ = inflateInit2(&zlib_, kWindowBits) == Z_OK && inflateValidate(&zlib_, 0) == Z_OK;
    started_ = zlibReady_ && beginChunk();
    failed_ = !started_;
}

PngDataStream::~PngDataStream()
{
    if (zlibReady_)
        inflateEnd(&zlib_);
}

std::size_t PngDataStream::buffered()
{
    if (begin_ == end_) {
        begin_ = 0;
        end_ = file_.readAt(fileAt_, buffer_.get(), kReadBytes);
        fileAt_ += end_;
    }
    return end_ - begin_;
}

bool PngDataStream::readExactly(std::uint8_t* into, std::size_t bytes)
{
    while (bytes > 0) {
        const std::size_t taken = std::min(bytes, buffered());
        if (taken == 0)
            return false;
        std::memcpy(into, buffer_.get() + begin_, taken);
        begin_ += taken;
        into += taken;
        bytes -= taken;
    }
    return true;
}

// Reads a chunk's length and type: an IDAT chunk's, or fails.
bool PngDataStream::beginChunk()
{
    std::uint8_t header[8];
    if (!readExactly(header, sizeof header))
        return false;
    const std::uint32_t length = bigEndian(header);
    if (length > kLongestChunk || std::memcmp(header + 4, kDataType, 4) != 0)
        return false;
    chunkLeft_ = length;
    // A chunk's CRC covers its type and data but not its length, so it starts from the four type
    // bytes.
    crc_ = std::uint32_t(crc32(0, header + 4, 4));
    return true;
}

bool PngDataStream::endChunk()
{
    std::uint8_t stored[4];
    return readExactly(stored, sizeof stored) && bigEndian(stored) == crc_;
}

// Hands zlib the next piece of data bytes, on into the following chunks.
bool PngDataStream::nextPiece()
{
    // A loop, since an IDAT chunk may be empty and still has a CRC to check.
    while (chunkLeft_ == 0)
        if (!endChunk() || !beginChunk())
            return false;
    const std::size_t piece = std::min<std::size_t>(chunkLeft_, buffered());
    if (piece == 0)
        return false;
    std::uint8_t* bytes = buffer_.get() + begin_;
    crc_ = std::uint32_t(crc32(crc_, bytes, uInt(piece)));
    // begin_ moves past this piece at once, so the buffer must not be refilled until zlib has
    // taken it all; inflate() calls here only when avail_in is 0.
    zlib_.next_in = bytes;
    zlib_.avail_in = uInt(piece);
    begin_ += piece;
    chunkLeft_ -= std::uint32_t(piece);
    return true;
}

bool PngDataStream::inflate(std::uint8_t* into, std::size_t bytes)
{
    while (!failed_ && bytes > 0) {
        const std::size_t asked = std::min<std::size_t>(bytes, UINT_MAX);
        zlib_.next_out = into;
        zlib_.avail_out = uInt(asked);
        while (zlib_.avail_out > 0) {
            if (zlib_.avail_in == 0 && !nextPiece()) {
                failed_ = true;
                return false;
            }
            const int result = ::inflate(&zlib_, Z_NO_FLUSH);
            // Z_BUF_ERROR with no input left only means that zlib wants more, which the next turn
            // fetches. The stream's end passes only if it came with the last byte asked for.
            const bool progress = result == Z_OK || (result == Z_BUF_ERROR && zlib_.avail_in == 0);
            if (!progress && !(result == Z_STREAM_END && zlib_.avail_out == 0)) {
                failed_ = true;
                return false;
            }
        }
        into += asked;
        bytes -= asked;
    }
    return !failed_;
}

bool PngDataStream::finish(std::size_t& next)
{
    if (failed_)
        return false;
    // What zlib was handed but did not take is part of the current chunk,
    // and already in its CRC.
    zlib_.avail_in = 0;
    while (chunkLeft_ > 0) {
        const std::size_t piece = std::min<std::size_t>(chunkLeft_, buffered());
        if (piece == 0)
            return false;
        crc_ = std::uint32_t(crc32(crc_, buffer_.get() + begin_, uInt(piece)));
        begin_ += piece;
        chunkLeft_ -= std::uint32_t(piece);
    }
    if (!endChunk())
        return false;
    // fileAt_ is where the buffered bytes end in the file. After one full read from offset 33 it
    // is 262177; with begin_ at 1000, 261144 bytes are unread and `next` is 1033.
    next = fileAt_ - (end_ - begin_);
    return true;
}

} // namespace imglib
