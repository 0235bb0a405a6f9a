/*
 * Puts pictures of known pixels through the viewer and compares the grabbed screen with them
 * colour by colour. Each test sets the display first, then loads a picture built in memory, shows
 * it and grabs the screen, because the expected place follows from the display's size. The size
 * and place of the picture are checked as well as its colours, and two of the tests also require
 * black everywhere around it.
 */
#include "tests/picture/ViewerFixture.h"

namespace viewer_test {
namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

class PaintTest : public ViewerFixture {
protected:
    // Every pixel of the grab outside `picture` is black.
    static void expectBlackAround(const QImage& screen, const QRect& picture)
    {
        // Wrong pixels are counted and reported once, so a bad backdrop gives one failure instead
        // of one for every pixel.
        int wrong = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                if (!picture.contains(x, y) && rgbAt(screen, x, y) != kBlack)
                    ++wrong;
        EXPECT_EQ(wrong, 0) << "non-black backdrop pixels";
    }
};

TEST_F(PaintTest, UnscaledPictureIsCopiedPixelForPixelCentredOnBlack)
{
    platform.display.setSize(40, 30);
    const int width = 5, height = 3;
    std::vector<std::uint32_t> pattern;
    pattern.reserve(std::size_t(width) * height);
    // The fifteen colours run from 0x102030 to 0xF1E2D0, all different and none black, so a pixel
    // that is shifted, swapped or left unpainted cannot match by chance.
    for (int i = 0; i < width * height; ++i)
        pattern.push_back(0x102030u * std::uint32_t(i + 1) & 0xFFFFFF);
    ASSERT_TRUE(load(makeTrueColour(width, height, pattern)));
    viewer->showPicture();

    const QImage screen = grabScreen();
    ASSERT_EQ(screen.size(), QSize(40, 30));
    // The margins are odd, so the halves round down: (40 - 5) / 2 = 17 and (30 - 3) / 2 = 13.
    const QRect placed(17, 13, width, height);
    EXPECT_EQ(picturePlace(), placed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(rgbAt(screen, placed.x() + x, placed.y() + y), pattern[std::size_t(y) * width + x])
                << x << "," << y;
    expectBlackAround(screen, placed);
}

TEST_F(PaintTest, ScaledPictureCornersLandWhereTheFitPutsThem)
{
    platform.display.setSize(50, 40);
    // 100 x 20 is fitted to 50 x 10 at (0, 15); the four corners are marked.
    std::vector<std::uint32_t> pixels(std::size_t(100) * 20, 0x808080);
    // Each mark is 2 x 2 pixels because the picture is halved: one mark becomes one screen pixel,
    // whichever of its four source pixels the scaling picks.
    for (int y : { 0, 1 })
        for (int x : { 0, 1 }) {
            pixels[std::size_t(y) * 100 + x] = 0xFF0000;
            pixels[std::size_t(y) * 100 + 98 + x] = 0x00FF00;
            pixels[std::size_t(18 + y) * 100 + x] = 0x0000FF;
            pixels[std::size_t(18 + y) * 100 + 98 + x] = 0xFFFF00;
        }
    ASSERT_TRUE(load(makeTrueColour(100, 20, pixels)));
    viewer->showPicture();

    const QImage screen = grabScreen();
    ASSERT_EQ(picturePlace(), QRect(0, 15, 50, 10));
    EXPECT_EQ(rgbAt(screen, 0, 15), 0xFF0000u);
    EXPECT_EQ(rgbAt(screen, 49, 15), 0x00FF00u);
    EXPECT_EQ(rgbAt(screen, 0, 24), 0x0000FFu);
    EXPECT_EQ(rgbAt(screen, 49, 24), 0xFFFF00u);
    EXPECT_EQ(rgbAt(screen, 25, 20), 0x808080u);
    expectBlackAround(screen, QRect(0, 15, 50, 10));
}

TEST_F(PaintTest, HalvedCheckerboardStaysPureBlackAndWhite)
{
    platform.display.setSize(60, 60);
    std::vector<std::uint32_t> board;
    // Each 2 x 2 block holds two black and two white pixels, so a scaler that averaged them would
    // turn the whole board grey.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            board.push_back((x + y) % 2 ? kWhite : kBlack);
    ASSERT_TRUE(load(makeTrueColour(120, 120, board)));
    viewer->showPicture();

    const QImage screen = grabScreen();
    ASSERT_EQ(picturePlace(), QRect(0, 0, 60, 60));
    int grey = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (const auto rgb = rgbAt(screen, x, y); rgb != kBlack && rgb != kWhite)
                ++grey;
    EXPECT_EQ(grey, 0) << "blended pixels: the stretch must drop or repeat whole pixels";
}

struct IndexedCase {
    int bitCount;
    int depth; // of the display: 8 makes a palette, 32 none
};

class IndexedPaintTest : public PaintTest, public testing::WithParamInterface<IndexedCase> { };

TEST_P(IndexedPaintTest, IndexedPictureShowsItsColoursUpright)
{
    const auto [bitCount, depth] = GetParam();
    platform.display.setSize(20, 20);
    platform.display.setDepth(depth);
    const std::vector<RgbQuad> table { quad(0xFF0000), quad(0x00FF00), quad(0x0000FF), quad(0xFFFFFF) };
    const int colours = int(table.size());
    std::vector<std::uint8_t> indices;
    // Nine pixels to a row is not a multiple of four: at 8 bits a row takes 12 bytes, the last
    // three padding, so a wrong stride would shift the later rows.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x)
            indices.push_back(std::uint8_t((x + 2 * y) % colours));
    ASSERT_TRUE(load(makeIndexed(9, 3, table, indices, bitCount)));
    // Checked before showPicture, since the palette is made while loading. With four colours in
    // the table, only the display's depth decides: a palette at 8, none at 32.
    EXPECT_EQ(viewer->palette() != nullptr, depth <= 8 && colours >= 3);
    viewer->showPicture();

    const QImage screen = grabScreen();
    const QRect placed = picturePlace();
    ASSERT_EQ(placed.size(), QSize(9, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) {
            const RgbQuad& colour = table[indices[std::size_t(y) * 9 + x]];
            const std::uint32_t expected
                = std::uint32_t(colour.rgbRed) << 16 | colour.rgbGreen << 8 | colour.rgbBlue;
            EXPECT_EQ(rgbAt(screen, placed.x() + x, placed.y() + y), expected) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    BitCounts, IndexedPaintTest, testing::Values(IndexedCase { 8, 8 }, IndexedCase { 8, 32 }));

} // namespace
} // namespace viewer_test
