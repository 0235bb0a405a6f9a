/*
 * Decodes numbers and directory entries from a TIFF structure in memory, and finds that structure
 * in a JPEG. readOrder has to succeed before the other reads mean anything, because it sets the
 * byte order they use. The multi-byte reads all end in the private read, which holds the bounds
 * check.
 */
#include "imglib/ExifBlock.h"

#include <cstring>

#include "imglib/JpegSegments.h"

namespace imglib {

namespace {

constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint16_t kTiffMagic = 42;
constexpr std::size_t kTiffHeaderBytes = 8;
constexpr std::size_t kIfdEntryBytes = 12;
constexpr char kExifId[] = "Exif\0"; // with its terminator: six bytes
constexpr std::size_t kExifIdBytes = sizeof kExifId;

} // namespace

bool ExifBlock::readOrder()
{
    if (size_ < kTiffHeaderBytes)
        return false;
    if (data_[0] == 'I' && data_[1] == 'I')
        little_ = true;
    else if (data_[0] == 'M' && data_[1] == 'M')
        little_ = false;
    else
        return false;
    std::uint32_t magic = 0;
    return read16(2, magic) && magic == kTiffMagic;
}

bool ExifBlock::findEntry(std::uint32_t directory, std::uint32_t tag, Entry& entry) const
{
    std::uint32_t entries = 0;
    if (!read16(directory, entries))
        return false;
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Entries follow a 2-byte count: with the directory at 8, entry 1 starts at 8 + 2 + 12 =
        // 22 and its value field is at 30.
        const std::size_t at = std::size_t(directory) + 2 + kIfdEntryBytes * i;
        std::uint32_t found = 0;
        if (!read16(at, found))
            return false;
        if (found != tag)
            continue;
        entry.tag = found;
        entry.valueField = at + 8;
        return read16(at + 2, entry.type) && read32(at + 4, entry.count);
    }
    return false;
}

bool ExifBlock::read(std::size_t at, std::size_t bytes, std::uint32_t& value) const
{
    // Written as a subtraction because at + bytes could overflow; the first test keeps the
    // difference from wrapping.
    if (at > size_ || size_ - at < bytes)
        return false;
    value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        // Takes the most significant byte first in either order: little-endian 2A 00 is read from
        // its end and gives 42.
        const std::size_t byte = little_ ? bytes - 1 - i : i;
        value = value << 8 | data_[at + byte];
    }
    return true;
}

ExifBlock jpegExifBlock(const std::uint8_t* jpeg, std::size_t size)
{
    // An empty view fails readOrder's length test, so callers need no separate check for a missing
    // segment.
    ExifBlock block(nullptr, 0);
    forEachJpegSegment(jpeg, size, [&](const JpegSegment& segment) {
        if (segment.marker != kApp1 || segment.length <= kExifIdBytes
            || std::memcmp(segment.payload, kExifId, kExifIdBytes) != 0)
            return true;
        block = ExifBlock(segment.payload + kExifIdBytes, segment.length - kExifIdBytes);
        return false;
    });
    return block;
}

} // namespace imglib
