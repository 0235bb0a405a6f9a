#include "imglib/ExifBlock.h"

#include <cstring>

namespace imglib {

namespace {

constexpr std::uint8_t kMarkerPrefix = 0xFF;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kTem = 0x01;
constexpr std::uint8_t kFirstRestart = 0xD0;
constexpr std::uint8_t kLastRestart = 0xD7;
constexpr std::uint16_t kTiffMagic = 42;
constexpr std::size_t kTiffHeaderBytes = 8;
constexpr std::size_t kIfdEntryBytes = 12;
constexpr char kExifId[] = "Exif\0"; // with its terminator: six bytes
constexpr std::size_t kExifIdBytes = sizeof kExifId;

bool isStandalone(std::uint8_t marker)
{
    return marker == kTem || (marker >= kFirstRestart && marker <= kLastRestart);
}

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
    if (at > size_ || size_ - at < bytes)
        return false;
    value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::size_t byte = little_ ? bytes - 1 - i : i;
        value = value << 8 | data_[at + byte];
    }
    return true;
}

ExifBlock jpegExifBlock(const std::uint8_t* jpeg, std::size_t size)
{
    std::size_t at = 2; // past the start-of-image marker
    while (at + 4 <= size && jpeg[at] == kMarkerPrefix) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == kMarkerPrefix) {
            ++at;
            continue;
        }
        if (marker == kStartOfScan || marker == kEndOfImage)
            break;
        if (isStandalone(marker)) {
            at += 2;
            continue;
        }
        const std::size_t length = std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (length < 2 || length > size - at - 2)
            break;
        const std::uint8_t* body = jpeg + at + 4;
        const std::size_t bodySize = length - 2;
        if (marker == kApp1 && bodySize > kExifIdBytes && std::memcmp(body, kExifId, kExifIdBytes) == 0)
            return ExifBlock(body + kExifIdBytes, bodySize - kExifIdBytes);
        at += 2 + length;
    }
    return ExifBlock(nullptr, 0);
}

} // namespace imglib
