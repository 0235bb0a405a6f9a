// JPEG decoding in strips on several threads: the strips keep every row once,
// and a picture decoded so is bit for bit the picture of one decode, for
// every sampling and restart interval; files that cannot be cut decode as
// before.

#include "imglib/JpegStrips.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <thread>

#include "ColourFixtures.h"
#include "DibTestSupport.h"
#include "PictureFixtures.h"
#include "imglib/JpegStripSource.h"

namespace {

using namespace imglib_test;

constexpr int kQuality = 90;

struct RestartCase {
    const char* label;
    int components; // 1 grey, 3 colour
    int horizontal; // luma sampling factors (colour only)
    int vertical;
    int restartRows; // restart_in_rows, or 0
    int restartMcus; // restart_interval, or 0
};

// Large enough to be decoded in strips; odd sizes leave partial MCUs.
constexpr int kWidth = 2111;
constexpr int kHeight = 2037;

TEST(JpegStrips, StripsKeepEveryRowOnceInOrderWithContextAroundThem)
{
    const QImage image = photoLike(kWidth, kHeight);
    for (const RestartCase with : { RestartCase { "4:2:0, every row", 3, 2, 2, 1, 0 },
             RestartCase { "4:4:4, every second row", 3, 1, 1, 2, 0 },
             RestartCase { "4:2:0, an interval of 1.5 rows", 3, 2, 2, 0, 198 } }) {
        const Bytes jpeg = encodeJpegWithRestarts(image, with.components, with.horizontal, with.vertical,
            with.restartRows, with.restartMcus, kQuality);
        const auto map = imglib::mapJpegStrips(jpeg.data(), jpeg.size());
        ASSERT_TRUE(map.has_value()) << with.label;
        for (const unsigned count : { 1U, 2U, 7U, 16U, 1000U }) {
            const auto strips = imglib::cutJpegStrips(*map, count);
            ASSERT_FALSE(strips.empty());
            EXPECT_LE(strips.size(), count) << with.label;
            std::uint32_t next = 0;
            for (const auto& strip : strips) {
                EXPECT_EQ(strip.keepFirst, next) << with.label;
                EXPECT_LT(strip.keepFirst, strip.keepEnd) << with.label;
                const std::uint32_t decodedTop = strip.decodeFirst * map->mcuHeight;
                const std::uint32_t decodedEnd = std::min(strip.decodeEnd * map->mcuHeight, map->height);
                const bool top = strip.keepFirst == 0, bottom = strip.keepEnd == map->height;
                EXPECT_LE(decodedTop + (top ? 0 : map->mcuHeight), strip.keepFirst) << with.label;
                EXPECT_GE(decodedEnd, std::min(strip.keepEnd + (bottom ? 0 : map->mcuHeight), map->height))
                    << with.label;
                next = strip.keepEnd;
            }
            EXPECT_EQ(next, std::uint32_t(kHeight)) << with.label;
        }
    }
}

struct StripTrap {
    jpeg_error_mgr manager; // first, so libjpeg's pointer to it is one to the trap
    std::jmp_buf jump;
    bool warned;
};

// The rows [keepFirst, keepEnd) of `strip`, read in place from the file by
// a JpegStripSource, into `into` (the picture's size), its rows of context
// into `scratch` (a row's bytes); false when libjpeg warned or failed. Keeps
// no object with a destructor: libjpeg may leave it by longjmp.
bool decodeStripInPlace(const Bytes& jpeg, const imglib::JpegStripMap& map,
    const imglib::JpegStripBytes& bytes, const imglib::JpegStrip& strip, QImage& into, std::uint8_t* scratch)
{
    jpeg_decompress_struct info {};
    StripTrap trap {};
    imglib::JpegStripSource source(jpeg.data(), map, bytes);
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit
        = [](j_common_ptr common) { std::longjmp(reinterpret_cast<StripTrap*>(common->err)->jump, 1); };
    trap.manager.emit_message = [](j_common_ptr common, int level) {
        if (level < 0)
            reinterpret_cast<StripTrap*>(common->err)->warned = true;
    };
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    source.attach(info);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const std::uint32_t top = strip.decodeFirst * map.mcuHeight;
    while (info.output_scanline < info.output_height) {
        const std::uint32_t y = top + info.output_scanline;
        JSAMPROW row = y >= strip.keepFirst && y < strip.keepEnd ? into.scanLine(int(y)) : scratch;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return !trap.warned;
}

TEST(JpegStrips, AStripReadInPlaceFromTheFileHasTheRowsOfTheWhole)
{
    const QImage image = photoLike(kWidth, kHeight, 9);
    const Bytes jpeg = encodeJpegWithRestarts(image, 3, 2, 2, 1, 0, kQuality);
    const QImage whole = decodedInOnePass(jpeg);
    const auto map = imglib::mapJpegStrips(jpeg.data(), jpeg.size());
    ASSERT_TRUE(map.has_value());
    // Strips that begin at every restart number but 0, so the file's
    // numbers are taken for the strip's own.
    const auto strips = imglib::cutJpegStrips(*map, 11);
    ASSERT_EQ(strips.size(), 11U);
    QImage pieced(kWidth, kHeight, QImage::Format_RGB32);
    pieced.fill(Qt::magenta);
    std::vector<std::uint8_t> scratch(std::size_t(kWidth) * 4);
    bool offsetRestarts = false;
    for (const auto& strip : strips) {
        const imglib::JpegStripBytes bytes = imglib::jpegStripBytes(*map, strip);
        offsetRestarts |= bytes.firstRestart != 0;
        ASSERT_TRUE(decodeStripInPlace(jpeg, *map, bytes, strip, pieced, scratch.data()))
            << "rows from " << strip.keepFirst;
        if (strip.keepEnd == std::uint32_t(kHeight) || bytes.firstRestart == 0)
            continue;
        // A strip whose file numbers are taken one off meets a marker out
        // of place at its first restart: libjpeg's recovery warns.
        imglib::JpegStripBytes misnumbered = bytes;
        misnumbered.firstRestart = (bytes.firstRestart + 1) % 8;
        QImage discarded(kWidth, kHeight, QImage::Format_RGB32);
        EXPECT_FALSE(decodeStripInPlace(jpeg, *map, misnumbered, strip, discarded, scratch.data()))
            << "rows from " << strip.keepFirst;
    }
    EXPECT_TRUE(offsetRestarts);
    EXPECT_EQ(maxChannelDifference(pieced, whole), 0);
}

TEST(JpegStrips, AStripDecodedInPiecesIsTheOnePassDecodeBitForBit)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: pictures are decoded in one pass";
    const QImage image = photoLike(kWidth, kHeight, 7);
    const ScratchDir scratch;
    for (const RestartCase with : {
             RestartCase { "4:2:0, every row", 3, 2, 2, 1, 0 },
             RestartCase { "4:2:2, every row", 3, 2, 1, 1, 0 },
             RestartCase { "4:4:4, every row", 3, 1, 1, 1, 0 },
             RestartCase { "4:4:0, every third row", 3, 1, 2, 3, 0 },
             RestartCase { "grey, every row", 1, 1, 1, 1, 0 },
             RestartCase { "4:2:0, half a row", 3, 2, 2, 0, 66 },
             RestartCase { "4:2:0, an interval of 1.5 rows", 3, 2, 2, 0, 198 },
         }) {
        const Bytes jpeg = encodeJpegWithRestarts(image, with.components, with.horizontal, with.vertical,
            with.restartRows, with.restartMcus, kQuality);
        ASSERT_TRUE(imglib::mapJpegStrips(jpeg.data(), jpeg.size()).has_value()) << with.label;
        int error = 0;
        const imglib::DibPtr dib = readDib(scratch.write("strips.jpg", jpeg), &error);
        ASSERT_TRUE(dib) << with.label << ": code " << error;
        EXPECT_EQ(maxChannelDifference(dibToImage(dib.get()), decodedInOnePass(jpeg)), 0) << with.label;
    }
}

TEST(JpegStrips, FilesThatCannotBeCutDecodeAsBefore)
{
    const QImage image = photoLike(kWidth, kHeight, 3);
    const Bytes withRestarts = encodeJpegWithRestarts(image, 3, 2, 2, 1, 0, kQuality);
    Bytes misnumbered = withRestarts;
    // The first restart marker renumbered: the map refuses the file.
    const auto map = imglib::mapJpegStrips(withRestarts.data(), withRestarts.size());
    ASSERT_TRUE(map.has_value());
    misnumbered[map->markerBefore[1] + 1] = 0xD5;
    const Bytes truncated(
        withRestarts.begin(), withRestarts.begin() + std::ptrdiff_t(withRestarts.size() / 2));
    struct Case {
        const char* label;
        Bytes jpeg;
    };
    const ScratchDir scratch;
    for (const Case& file :
        { Case { "no restart markers", encodeJpegWithRestarts(image, 3, 2, 2, 0, 0, kQuality) },
            Case { "progressive", encodeJpeg(image, kQuality, -1, true) },
            Case { "misnumbered", misnumbered }, Case { "truncated", truncated } }) {
        const bool cut = imglib::mapJpegStrips(file.jpeg.data(), file.jpeg.size()).has_value();
        EXPECT_FALSE(cut) << file.label;
        const imglib::DibPtr dib = readDib(scratch.write("whole.jpg", file.jpeg));
        ASSERT_TRUE(dib) << file.label;
        EXPECT_EQ(maxChannelDifference(dibToImage(dib.get()), decodedInOnePass(file.jpeg)), 0) << file.label;
    }
}

// A tagged file decoded in strips is converted as one decoded whole is.
TEST(JpegStrips, TaggedFilesAreConvertedInStripsToo)
{
    const QImage image = photoLike(kWidth, kHeight, 5);
    const Bytes jpeg
        = withJpegIcc(encodeJpegWithRestarts(image, 3, 2, 2, 1, 0, kQuality), displayP3Profile());
    ASSERT_TRUE(imglib::mapJpegStrips(jpeg.data(), jpeg.size()).has_value());
    const ScratchDir scratch;
    const auto path = scratch.write("tagged.jpg", jpeg);
    imglib::DibPtr raw;
    {
        const ColourManagementOff off;
        raw = readDib(path);
    }
    const imglib::DibPtr managed = readDib(path);
    ASSERT_TRUE(raw && managed);
    // Every 64th pixel each way: enough to see every strip.
    const int step = 64;
    QImage sampledRaw(kWidth / step, kHeight / step, QImage::Format_RGB32), sampledManaged = sampledRaw;
    for (int y = 0; y < sampledRaw.height(); ++y)
        for (int x = 0; x < sampledRaw.width(); ++x) {
            sampledRaw.setPixel(x, y, dibPixel(raw.get(), x * step, y * step));
            sampledManaged.setPixel(x, y, dibPixel(managed.get(), x * step, y * step));
        }
    EXPECT_LE(maxChannelDifference(sampledManaged, convertedByLcms(sampledRaw, displayP3Profile())), 1);
    EXPECT_GT(maxChannelDifference(sampledManaged, sampledRaw), 8);
}

} // namespace
