// SVG drawings: the size each is drawn at, with and without a known screen.

#include <gtest/gtest.h>

#include "CodecFixtures.h"
#include "DibTestSupport.h"

namespace {

using namespace imglib_test;

// Sets the library's screen for one test and forgets it afterwards.
class ScreenSize {
public:
    ScreenSize(int width, int height) { SetImgLibScreenSize(width, height); }
    // Zero by zero means no screen, whatever was set before, so these objects must not overlap.
    // Tests without one count on it: their drawings come out at their own size.
    ~ScreenSize() { SetImgLibScreenSize(0, 0); }
    ScreenSize(const ScreenSize&) = delete;
    ScreenSize& operator=(const ScreenSize&) = delete;
};

struct SizeCase {
    const char* label;
    int viewWidth, viewHeight;
    // Width and height are text because they go into the drawing as attributes, units and percent
    // signs included; empty strings stand for a drawing with only a view box.
    const char* width;
    const char* height;
    int screenWidth, screenHeight; // 0: no screen known
    int expectedWidth, expectedHeight;
};

// A drawing with a size of its own keeps it if it fits and is otherwise scaled down; one without
// is scaled up or down from its view box to fill the screen. The smaller of the two ratios
// decides: 500 by 1000 on 800 by 600 takes 0.6, giving 300 by 600, and 40 by 30 on 800 by 500
// takes 16.67, giving 666.67, rounded to 667, by 500. In the last row only the fitted size has to
// respect the limit, not the declared one.
const SizeCase kSizes[] = {
    { "intrinsic size within the screen", 40, 20, "40", "20", 800, 600, 40, 20 },
    { "intrinsic size in pixels", 40, 20, "40px", "20px", 800, 600, 40, 20 },
    { "intrinsic size other than the view box", 40, 20, "120", "60", 800, 600, 120, 60 },
    { "wider than the screen", 40, 20, "1600", "800", 800, 600, 800, 400 },
    { "taller than the screen", 20, 40, "500", "1000", 800, 600, 300, 600 },
    { "only a view box", 40, 20, "", "", 800, 600, 800, 400 },
    { "percentages", 40, 30, "100%", "100%", 800, 500, 667, 500 },
    { "intrinsic size, no screen", 40, 20, "40", "20", 0, 0, 40, 20 },
    { "only a view box, no screen", 40, 20, "", "", 0, 0, 40, 20 },
    { "beyond the dimension limit, fitted", 2, 1, "100000", "50000", 1920, 1080, 1920, 960 },
};

TEST(Svg, DrawnAtItsOwnSizeOrFittedToTheScreen)
{
    ScratchDir dir;
    for (const SizeCase& size : kSizes) {
        // Made anew for each row and before the read, since the size is worked out while reading.
        const ScreenSize screen(size.screenWidth, size.screenHeight);
        int error = 0;
        const imglib::DibPtr dib = readDib(
            dir.write("drawing.svg", svgQuadrants(size.viewWidth, size.viewHeight, size.width, size.height)),
            &error);
        ASSERT_TRUE(dib) << size.label << ": code " << error;
        EXPECT_EQ(dib->header.biWidth, size.expectedWidth) << size.label;
        EXPECT_EQ(dib->header.biHeight, size.expectedHeight) << size.label;
        // The drawing fills the block: next to its corners (the edges may be
        // partly covered) each quadrant has its colour.
        const int right = dib->header.biWidth - 2, bottom = dib->header.biHeight - 2;
        EXPECT_EQ(dibPixel(dib.get(), 1, 1), 0xFFFF0000u) << size.label;
        EXPECT_EQ(dibPixel(dib.get(), right, 1), 0xFF00FF00u) << size.label;
        EXPECT_EQ(dibPixel(dib.get(), 1, bottom), 0xFF0000FFu) << size.label;
        // Four different colours catch a flipped drawing, and the far corners catch one left at 40
        // by 20 inside an 800 by 400 block.
        EXPECT_EQ(dibPixel(dib.get(), right, bottom), 0xFFFFFF00u) << size.label;
    }
}

TEST(Svg, ScreenLargerThanTheLimitsStillMeetsThePixelBudget)
{
    // Filling this screen from a square view box would take 65535 * 65535 pixels, about 4.29
    // billion, or some 17 GB at four bytes each. The read must report lack of memory and not an
    // unsupported file.
    const ScreenSize screen(65535, 65535);
    ScratchDir dir;
    int error = 0;
    const imglib::DibPtr dib = readDib(dir.write("drawing.svg", svgQuadrants(1, 1, "", "")), &error);
    EXPECT_FALSE(dib);
    EXPECT_EQ(error, kImgLibOutOfMemory);
}

TEST(Svg, TransparentDrawingStandsOnBlack)
{
    ScratchDir dir;
    // Only the right half is painted, in half-opaque white; the left half stays fully transparent.
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                            "<rect x='5' width='5' height='10' fill='#ffffff' fill-opacity='0.5'/></svg>";
    int error = 0;
    const imglib::DibPtr dib = readDib(dir.write("drawing.svg", Bytes(svg.begin(), svg.end())), &error);
    ASSERT_TRUE(dib) << "code " << error;
    EXPECT_EQ(dibPixel(dib.get(), 2, 5), 0xFF000000u);
    // Half of 255 over black is 127.5, so either rounding passes.
    EXPECT_NEAR(qRed(dibPixel(dib.get(), 7, 5)), 128, 1);
    EXPECT_EQ(qAlpha(dibPixel(dib.get(), 7, 5)), 0xFF);
}

struct Recognition {
    const char* label;
    const char* text;
    int expectedError; // kImgLibNoError: drawn
};

// A drawing that links to another file is refused whole, with either form of href and even with a
// space before the path, while a picture embedded as data is drawn. Finding the svg root is not
// enough either: a zero size or broken markup after it is still refused.
const Recognition kTexts[] = {
    { "a byte-order mark and blank lines first",
        "\xEF\xBB\xBF\n\n  <svg xmlns='http://www.w3.org/2000/svg' "
        "width='4' height='4'/>",
        kImgLibNoError },
    { "a comment and a doctype first",
        "<?xml version='1.0'?><!-- drawn by hand --><!DOCTYPE svg>"
        "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>",
        kImgLibNoError },
    { "XML of another kind", "<?xml version='1.0'?><html><body/></html>", kImgLibUnsupported },
    { "a zero size", "<svg xmlns='http://www.w3.org/2000/svg' width='0' height='0'/>", kImgLibUnsupported },
    { "a picture linked in another file",
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='4' "
        "height='4'><image width='4' height='4' xlink:href='picture.png'/></svg>",
        kImgLibUnsupported },
    { "a picture linked by a plain href",
        "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><image width='4' height='4' "
        "href=' /tmp/picture.png'/></svg>",
        kImgLibUnsupported },
    { "a picture inside the drawing",
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='4' "
        "height='4'><image width='4' height='4' xlink:href='data:image/png;base64,"
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=='/>"
        "</svg>",
        kImgLibNoError },
    { "not XML after the root", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect <<",
        kImgLibUnsupported },
};

TEST(Svg, RecognisedByItsRootElement)
{
    ScratchDir dir;
    for (const Recognition& text : kTexts) {
        const std::string svg = text.text;
        int error = 0;
        // The name ends in .png on purpose for every text: the kind must be told from the content,
        // not from the extension.
        const imglib::DibPtr dib = readDib(dir.write("drawing.png", Bytes(svg.begin(), svg.end())), &error);
        EXPECT_EQ(error, text.expectedError) << text.label;
        // The code and the block must agree, so a refusal that still hands out a block fails here,
        // as does a success without one.
        EXPECT_EQ(bool(dib), text.expectedError == kImgLibNoError) << text.label;
    }
}

} // namespace
