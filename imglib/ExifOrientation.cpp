/*
 * Looks up one tag in the first EXIF directory of a JPEG and turns its value into an Orientation,
 * answering upright for each failure on the way.
 */
#include "imglib/ExifOrientation.h"

#include "imglib/ExifBlock.h"

namespace imglib {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;

} // namespace

Orientation jpegOrientation(const std::uint8_t* jpeg, std::size_t size)
{
    ExifBlock exif = jpegExifBlock(jpeg, size);
    std::uint32_t ifd = 0;
    ExifBlock::Entry entry;
    std::uint32_t value = 0;
    if (!exif.readOrder() || !exif.firstDirectory(ifd) || !exif.findEntry(ifd, kOrientationTag, entry)
        || !exif.read16(entry.valueField, value))
        return Orientation::upright;
    // Checked before the cast, since a value such as 0 or 9 matches no enumerator.
    const bool known = value >= unsigned(Orientation::upright) && value <= unsigned(Orientation::turnedRight);
    return known ? Orientation(value) : Orientation::upright;
}

} // namespace imglib
