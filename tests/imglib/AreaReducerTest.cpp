/*
 * Checks an area-averaging image reducer that takes source rows one at a time and reports when a
 * destination row is finished. `reduced` drives it over a whole picture in either row order and
 * counts the finished rows, while `referenceReduction` works out the same means in doubles from
 * the pixels' rectangles. The tests compare the two, or check what a reduction must preserve: the
 * picture's mean, an exact copy at equal size, and independence from row order.
 */
#include "imglib/AreaReducer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "DibTestSupport.h"
#include "PictureFixtures.h"

using namespace imglib_test;

namespace {

// `image` (Format_RGB32) reduced to width x height, its rows fed top-down
// (or bottom-up, when asked, and the result turned the right way again).
QImage reduced(const QImage& image, int width, int height, bool bottomUp = false)
{
    imglib::AreaReducer reducer(std::uint32_t(image.width()), std::uint32_t(image.height()),
        std::uint32_t(width), std::uint32_t(height));
    QImage out(width, height, QImage::Format_RGB32);
    // The fill colour marks pixels the reducer leaves unwritten, so a skipped row shows up in the
    // comparisons.
    out.fill(0xFF00FFFFu);
    int completed = 0;
    for (int y = 0; y < image.height(); ++y) {
        const int source = bottomUp ? image.height() - 1 - y : y;
        // Asked before addRow, because the row about to be fed may complete this destination row
        // and move the index on.
        const int next = int(reducer.nextRow());
        // Fed bottom-up, the reducer finishes the picture's lowest row first, so its row 0 belongs
        // on scan line height - 1.
        std::uint8_t* row = out.scanLine(std::min(bottomUp ? height - 1 - next : next, height - 1));
        if (reducer.addRow(image.constScanLine(source), row))
            ++completed;
    }
    EXPECT_EQ(completed, height);
    return out;
}

// Each destination pixel the exact area-weighted mean of what it covers,
// from the pixels' rectangles in the picture's own coordinates.
QImage referenceReduction(const QImage& image, int width, int height)
{
    const double sx = double(image.width()) / width, sy = double(image.height()) / height;
    QImage out(width, height, QImage::Format_RGB32);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            double sum[3] = {}, area = 0;
            for (int y = int(j * sy); y < std::min(image.height(), int(std::ceil((j + 1) * sy))); ++y)
                for (int x = int(i * sx); x < std::min(image.width(), int(std::ceil((i + 1) * sx))); ++x) {
                    // The weight is overlap width times overlap height. With 97 columns reduced to
                    // 40, destination column 1 covers 2.425 to 4.85, so source columns 2, 3 and 4
                    // weigh 0.575, 1 and 0.85 across.
                    const double w
                        = std::max(0.0, std::min(x + 1.0, (i + 1) * sx) - std::max(double(x), i * sx))
                        * std::max(0.0, std::min(y + 1.0, (j + 1) * sy) - std::max(double(y), j * sy));
                    const QRgb pixel = image.pixel(x, y);
                    sum[0] += w * qRed(pixel), sum[1] += w * qGreen(pixel), sum[2] += w * qBlue(pixel);
                    area += w;
                }
            out.setPixel(i, j,
                qRgb(int(std::lround(sum[0] / area)), int(std::lround(sum[1] / area)),
                    int(std::lround(sum[2] / area))));
        }
    return out;
}

// The mean of 0 and 255 is 127.5, so expecting 0x80 also pins the rounding of a half upwards.
TEST(AreaReducer, ACheckerboardHalvedIsMeanGreyEverywhere)
{
    for (const auto& [width, height] : { std::pair { 2, 2 }, std::pair { 64, 48 } }) {
        const QImage out = reduced(checkerboard(width, height), width / 2, height / 2);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                ASSERT_EQ(out.pixel(x, y), 0xFF808080u) << width << "x" << height << " at " << x << "," << y;
    }
}

TEST(AreaReducer, EveryPixelIsItsAreaWeightedMean)
{
    const QImage picture = photoLike(97, 61, 7);
    struct Case {
        int width;
        int height;
    };
    // Besides uneven ratios, 97x30 and 13x61 reduce one direction only, 96x60 drops a single row
    // and column, and 1x1 averages the whole picture.
    for (const Case c : { Case { 40, 27 }, Case { 33, 17 }, Case { 96, 60 }, Case { 97, 30 }, Case { 13, 61 },
             Case { 1, 1 }, Case { 50, 1 } }) {
        const QImage out = reduced(picture, c.width, c.height);
        EXPECT_LE(maxChannelDifference(out, referenceReduction(picture, c.width, c.height)), 1)
            << c.width << "x" << c.height;
    }
}

TEST(AreaReducer, NonIntegerReductionsKeepThePicturesMean)
{
    const QImage picture = photoLike(640, 427, 3);
    const auto before = channelMeans(picture);
    for (const auto& [width, height] :
        { std::pair { 299, 201 }, std::pair { 479, 320 }, std::pair { 100, 67 }, std::pair { 7, 5 } }) {
        const auto after = channelMeans(reduced(picture, width, height));
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(after[c], before[c], 1.0) << width << "x" << height << " channel " << c;
    }
}

TEST(AreaReducer, TheSameSizeIsAnExactCopy)
{
    const QImage picture = photoLike(37, 23, 5);
    EXPECT_EQ(maxChannelDifference(reduced(picture, 37, 23), picture), 0);
}

// Destination row edges lie symmetrically about the middle, so a mirrored feed covers the same
// areas; a difference of 0 leaves no room for rounding that depends on order.
TEST(AreaReducer, RowsBottomUpGiveTheSameReduction)
{
    const QImage picture = photoLike(211, 157, 9);
    EXPECT_EQ(maxChannelDifference(reduced(picture, 90, 61, true), reduced(picture, 90, 61)), 0);
}

TEST(AreaReducer, RowsBeyondTheSourceAreIgnored)
{
    const QImage picture = photoLike(8, 8, 2);
    imglib::AreaReducer reducer(8, 8, 4, 4);
    // One destination row of four 4-byte pixels, reused for each finished row, so it ends up
    // holding the last one.
    std::vector<std::uint8_t> row(4 * 4, 0);
    for (int y = 0; y < 8; ++y)
        reducer.addRow(picture.constScanLine(y), row.data());
    const std::vector<std::uint8_t> before = row;
    EXPECT_FALSE(reducer.addRow(picture.constScanLine(0), row.data()));
    EXPECT_EQ(row, before);
}

} // namespace
