/*
 * Checks that the date a picture was taken is read from a JPEG's EXIF block, first from bytes in
 * memory and then through a file path. The tests build a TIFF block around a date text, wrap it
 * into a JPEG and compare the parsed year, month and day. Input that is damaged, blank or not a
 * JPEG must give no date at all, not a partial one.
 */
#include "imglib/ExifDate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <QtCore/QTemporaryDir>

#include "PictureFixtures.h"
#include "tests/support/ExifBytes.h"

namespace {

using exif_test::Bytes;
using imglib::TakenDate;

// Passes the vector's exact size, so a shortened vector stands for a file cut off at that point.
std::optional<TakenDate> dateIn(const Bytes& jpeg)
{
    return imglib::jpegDateTaken(jpeg.data(), jpeg.size());
}

TEST(ExifDate, DateTimeOriginalIsReadInEitherByteOrder)
{
    const Bytes picture = imglib_test::encodeJpeg(imglib_test::quadrants(8, 8));
    for (const bool bigEndian : { false, true }) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        const Bytes jpeg
            = exif_test::withExif(picture, exif_test::tiffWithDateTaken("2024:07:14 15:32:10", bigEndian));
        // The time of day is dropped: only 2024, 7 and 14 remain of the text.
        EXPECT_EQ(dateIn(jpeg), (TakenDate { 2024, 7, 14 }));
    }
}

TEST(ExifDate, NothingForAMissingBlankOrMalformedDate)
{
    const Bytes markers = exif_test::bareJpegMarkers();
    Bytes cut = exif_test::withExif(markers, exif_test::tiffWithDateTaken("2024:07:14 15:32:10"));
    cut.resize(cut.size() - 22); // the segment claims the text, the bytes end before it
    Bytes pointerAway = exif_test::tiffWithDateTaken("2024:07:14 15:32:10");
    pointerAway[18] = 0xF0; // the Exif directory's offset points past the block
    // Among the texts, zeros and blanks hold no date, month 13 is out of range, dashes stand where
    // colons belong, and the last stops before the day.
    const Bytes cases[] = {
        markers,
        imglib_test::withExifOrientation(markers, 6), // EXIF without the Exif directory
        exif_test::withExif(markers, exif_test::tiffWithDateTaken("0000:00:00 00:00:00")),
        exif_test::withExif(markers, exif_test::tiffWithDateTaken("    :  :     :  :  ")),
        exif_test::withExif(markers, exif_test::tiffWithDateTaken("2024:13:01 00:00:00")),
        exif_test::withExif(markers, exif_test::tiffWithDateTaken("2024-07-14 15:32:10")),
        exif_test::withExif(markers, exif_test::tiffWithDateTaken("2024:07")),
        exif_test::withExif(markers, pointerAway),
        cut,
    };
    int index = 0;
    for (const Bytes& jpeg : cases) {
        // The cases have no names, so a failure shows its position, from 0 for the bare markers to
        // 8 for the cut file.
        SCOPED_TRACE(index++);
        EXPECT_EQ(dateIn(jpeg), std::nullopt);
    }
}

TEST(ExifDate, AFileIsReadOnlyWhenItIsAJpeg)
{
    QTemporaryDir folder;
    const auto write = [&](const char* name, const Bytes& bytes) {
        std::string path = folder.filePath(name).toStdString();
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    };
    const Bytes tiff = exif_test::tiffWithDateTaken("1999:12:31 23:59:59");
    const std::string jpeg = write("taken.jpg", exif_test::withExif(exif_test::bareJpegMarkers(), tiff));
    Bytes notJpeg = exif_test::withExif(exif_test::bareJpegMarkers(), tiff);
    // Changing the second byte breaks the FF D8 start of a JPEG while the EXIF block behind it
    // stays whole. The date is still there to find, so the missing result below shows that the
    // file was turned down.
    notJpeg[1] = 0xD9;
    const std::string other = write("taken.png", notJpeg);
    EXPECT_EQ(imglib::fileDateTaken(jpeg.c_str()), (TakenDate { 1999, 12, 31 }));
    EXPECT_EQ(imglib::fileDateTaken(other.c_str()), std::nullopt);
    EXPECT_EQ(imglib::fileDateTaken(folder.path().toStdString().c_str()), std::nullopt) << "a folder";
    EXPECT_EQ(imglib::fileDateTaken(folder.filePath("absent.jpg").toStdString().c_str()), std::nullopt);
    EXPECT_EQ(imglib::fileDateTaken(nullptr), std::nullopt);
}

} // namespace
