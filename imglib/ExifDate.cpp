/*
 * Extracts the day a photograph was taken from a JPEG's EXIF data. fileDateTaken loads the start
 * of the file and passes it to jpegDateTaken, which follows offsets from the first directory to
 * the Exif directory and on to the date text. dateOf then turns that text into numbers.
 */
#include "imglib/ExifDate.h"

#include <algorithm>
#include <vector>

#include "imglib/ExifBlock.h"
#include "imglib/ImgLib.h"
#include "imglib/PictureFile.h"

namespace imglib {

namespace {

constexpr std::uint32_t kExifDirectoryTag = 0x8769;
constexpr std::uint32_t kDateTimeOriginalTag = 0x9003;
constexpr std::uint32_t kAsciiType = 2;
constexpr std::size_t kDateChars = 10; // "YYYY:MM:DD"
constexpr std::uint8_t kJpegStart[] = { 0xFF, 0xD8 };

// digits decimal digits at text; -1 when one is not a digit.
int number(const std::uint8_t* text, int digits)
{
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::optional<TakenDate> dateOf(const std::uint8_t* text)
{
    // Ten characters must be readable at text, which the caller checks. "2021:07:15" has its
    // colons at 4 and 7 and gives 2021, 7 and 15.
    if (text[4] != ':' || text[7] != ':')
        return std::nullopt;
    const TakenDate date { number(text, 4), number(text + 5, 2), number(text + 8, 2) };
    // The -1 that number() returns for a non-digit is below 1, so these tests refuse it as well.
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31)
        return std::nullopt;
    return date;
}

} // namespace

std::optional<TakenDate> jpegDateTaken(const std::uint8_t* jpeg, std::size_t size)
{
    ExifBlock exif = jpegExifBlock(jpeg, size);
    std::uint32_t ifd0 = 0;
    ExifBlock::Entry pointer;
    std::uint32_t exifDirectory = 0;
    ExifBlock::Entry original;
    std::uint32_t at = 0;
    // The order is fixed: readOrder sets how the rest is decoded, and each later step needs the
    // offset found by the one before. The first failure ends the chain before an unset offset is
    // used.
    if (!exif.readOrder() || !exif.firstDirectory(ifd0) || !exif.findEntry(ifd0, kExifDirectoryTag, pointer)
        || !exif.read32(pointer.valueField, exifDirectory)
        || !exif.findEntry(exifDirectory, kDateTimeOriginalTag, original) || original.type != kAsciiType
        || original.count < kDateChars || !exif.read32(original.valueField, at))
        return std::nullopt;
    // Twenty characters with their terminator: never within the value field.
    if (at > exif.size() || exif.size() - at < kDateChars)
        return std::nullopt;
    return dateOf(exif.data() + at);
}

std::optional<TakenDate> fileDateTaken(const char* path)
{
    PictureFile file;
    if (!path || file.open(path) != kImgLibNoError)
        return std::nullopt;
    std::vector<std::uint8_t> head(std::min(file.size(), kDateSearchBytes));
    // Cut to the bytes peek delivered, so that the bounds checks further on cover only data from
    // the file.
    head.resize(file.peek(head.data(), head.size()));
    if (head.size() < sizeof kJpegStart || head[0] != kJpegStart[0] || head[1] != kJpegStart[1])
        return std::nullopt;
    return jpegDateTaken(head.data(), head.size());
}

} // namespace imglib
