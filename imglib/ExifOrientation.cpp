#include "imglib/ExifOrientation.h"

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
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTiffMagic = 42;
constexpr std::size_t kIfdEntryBytes = 12;
constexpr char kExifId[] = "Exif\0"; // with its terminator: six bytes
constexpr std::size_t kExifIdBytes = sizeof kExifId;

// A bounds-checked view of a TIFF block in either byte order.
class TiffView {
public:
    TiffView(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size)
    { }

    bool readOrder()
    {
        if (size_ < 8)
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

    bool read16(std::size_t at, std::uint32_t& value) const { return read(at, 2, value); }
    bool read32(std::size_t at, std::uint32_t& value) const { return read(at, 4, value); }

private:
    bool read(std::size_t at, std::size_t bytes, std::uint32_t& value) const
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

    const std::uint8_t* data_;
    std::size_t size_;
    bool little_ = true;
};

Orientation tiffOrientation(const std::uint8_t* data, std::size_t size)
{
    TiffView tiff(data, size);
    std::uint32_t ifd = 0;
    std::uint32_t entries = 0;
    if (!tiff.readOrder() || !tiff.read32(4, ifd) || !tiff.read16(ifd, entries))
        return Orientation::upright;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = std::size_t(ifd) + 2 + kIfdEntryBytes * i;
        std::uint32_t tag = 0;
        std::uint32_t value = 0;
        if (!tiff.read16(entry, tag) || !tiff.read16(entry + 8, value))
            break;
        if (tag == kOrientationTag) {
            const bool known
                = value >= unsigned(Orientation::upright) && value <= unsigned(Orientation::turnedRight);
            return known ? Orientation(value) : Orientation::upright;
        }
    }
    return Orientation::upright;
}

bool isStandalone(std::uint8_t marker)
{
    return marker == kTem || (marker >= kFirstRestart && marker <= kLastRestart);
}

} // namespace

Orientation jpegOrientation(const std::uint8_t* jpeg, std::size_t size)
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
            return tiffOrientation(body + kExifIdBytes, bodySize - kExifIdBytes);
        at += 2 + length;
    }
    return Orientation::upright;
}

} // namespace imglib
