#pragma once

#include <cstdint>
#include <string>
#include <vector>

// EXIF blocks made at test time, as cameras write them into a JPEG's APP1
// segment.
namespace exif_test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& out, unsigned value, bool bigEndian)
{
    const auto high = std::uint8_t(value >> 8 & 0xFF);
    const auto low = std::uint8_t(value & 0xFF);
    out.push_back(bigEndian ? high : low);
    out.push_back(bigEndian ? low : high);
}

inline void put32(Bytes& out, std::uint32_t value, bool bigEndian)
{
    put16(out, bigEndian ? value >> 16 : value & 0xFFFF, bigEndian);
    put16(out, bigEndian ? value & 0xFFFF : value >> 16, bigEndian);
}

// A TIFF block whose IFD0 holds one entry, the Exif directory's pointer,
// and whose Exif directory holds DateTimeOriginal (ASCII, its text and a
// terminator, placed after the directory).
inline Bytes tiffWithDateTaken(const std::string& dateTime, bool bigEndian = false)
{
    Bytes tiff;
    tiff.insert(tiff.end(), bigEndian ? "MM" : "II", (bigEndian ? "MM" : "II") + 2);
    put16(tiff, 42, bigEndian);
    put32(tiff, 8, bigEndian);
    put16(tiff, 1, bigEndian); // IFD0 at 8: one entry
    put16(tiff, 0x8769, bigEndian);
    put16(tiff, 4, bigEndian); // LONG
    put32(tiff, 1, bigEndian);
    put32(tiff, 26, bigEndian); // the Exif directory follows IFD0
    put32(tiff, 0, bigEndian);
    put16(tiff, 1, bigEndian); // Exif directory at 26: one entry
    put16(tiff, 0x9003, bigEndian);
    put16(tiff, 2, bigEndian); // ASCII
    put32(tiff, std::uint32_t(dateTime.size() + 1), bigEndian);
    put32(tiff, 44, bigEndian); // the text follows the directory
    put32(tiff, 0, bigEndian);
    tiff.insert(tiff.end(), dateTime.begin(), dateTime.end());
    tiff.push_back(0);
    return tiff;
}

// An APP1 Exif segment holding tiff.
inline Bytes exifSegment(const Bytes& tiff)
{
    const std::size_t length = 2 + 6 + tiff.size();
    Bytes segment { 0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length), 'E', 'x', 'i', 'f', 0, 0 };
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    return segment;
}

// jpeg with an APP1 Exif segment of tiff right after its start-of-image
// marker. Any bytes starting FF D8 serve: only the segments are read.
inline Bytes withExif(const Bytes& jpeg, const Bytes& tiff)
{
    const Bytes segment = exifSegment(tiff);
    Bytes out = jpeg;
    out.insert(out.begin() + 2, segment.begin(), segment.end());
    return out;
}

// The shortest stand-in for a JPEG: start of image, end of image.
inline Bytes bareJpegMarkers()
{
    return { 0xFF, 0xD8, 0xFF, 0xD9 };
}

} // namespace exif_test
