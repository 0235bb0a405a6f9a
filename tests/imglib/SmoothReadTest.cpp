/*
 * Pictures read straight into a small box are checked here, mostly with smooth reduction on. The
 * tests write an encoded picture to a scratch directory or take one from the corpus, read it
 * through readFitted, and compare the block with a reference: a known grey, the source's channel
 * means, the nearest stretch, a colour conversion or a plainly stored twin. Smoothing is a
 * library-wide switch and no argument of the read, so what counts is whether a Smooth object is
 * alive at the moment of the call.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "ColourFixtures.h"
#include "DibTestSupport.h"
#include "PictureFixtures.h"
#include "imglib/FitBox.h"

using namespace imglib_test;

namespace {

// Smooth reduction on while it lives.
class Smooth {
public:
    Smooth() { SetImgLibSmoothReduction(1); }
    // Switches off outright and does not restore an earlier state, so two of these must not
    // overlap: the inner one ending would leave the outer one's reads unsmoothed.
    // OffIsNearestPixelForPixel relies on the switch being off again.
    ~Smooth() { SetImgLibSmoothReduction(0); }
    // A copy going out of scope would switch smoothing off while the original still lives.
    Smooth(const Smooth&) = delete;
    Smooth& operator=(const Smooth&) = delete;
};

// Width and height are a box to fit, so callers that need the real size take it from the header.
// The returned pointer owns the block, and a failed read shows as an empty one.
imglib::DibPtr readFitted(const std::filesystem::path& path, int width, int height)
{
    return imglib::DibPtr(ReadFileIntoFittedDIB(path.c_str(), width, height));
}

TEST(SmoothRead, ACheckerboardHalvedIsMeanGrey)
{
    const ScratchDir dir;
    const auto path = dir.write("checks.png", encodePng(checkerboard(64, 48)));
    const Smooth smooth;
    const imglib::DibPtr dib = readFitted(path, 32, 24);
    ASSERT_TRUE(dib);
    ASSERT_EQ(dib->header.biWidth, 32);
    ASSERT_EQ(dib->header.biHeight, 24);
    // Each result pixel covers two by two source pixels, half black and half white: the mean 127.5
    // is expected as 0x80. The mean is of stored values; averaging in linear light would give
    // about 188.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(dibPixel(dib.get(), x, y), 0xFF808080u) << x << "," << y;
}

TEST(SmoothRead, NonIntegerReductionsKeepThePicturesMean)
{
    const QImage picture = photoLike(640, 427, 11);
    const ScratchDir dir;
    const auto path = dir.write("photo.png", encodePng(picture));
    const auto before = channelMeans(picture);
    const Smooth smooth;
    // No side divides evenly: 640 / 299 is about 2.14 and 427 / 300 about 1.42. Source pixels on a
    // boundary must be shared between neighbours by weight, and weights that do not add up would
    // shift the mean.
    for (const auto& [width, height] :
        { std::pair { 299, 400 }, std::pair { 500, 300 }, std::pair { 97, 97 } }) {
        const imglib::DibPtr dib = readFitted(path, width, height);
        ASSERT_TRUE(dib);
        const auto after = channelMeans(dibToImage(dib.get()));
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(after[c], before[c], 1.0) << width << "x" << height << " channel " << c;
    }
}

// Without the option the fitted read keeps exactly the pixels the nearest
// stretch shows.
TEST(SmoothRead, OffIsNearestPixelForPixel)
{
    const QImage picture = photoLike(333, 211, 4);
    const ScratchDir dir;
    const auto path = dir.write("photo.png", encodePng(picture));
    const imglib::DibPtr dib = readFitted(path, 100, 100);
    ASSERT_TRUE(dib);
    const int width = dib->header.biWidth, height = dib->header.biHeight;
    // One source index for each result column and row. The last argument differs between the axes,
    // so the two calls are not interchangeable.
    const auto across = imglib::stretchSamples(picture.width(), width, false);
    const auto down = imglib::stretchSamples(picture.height(), height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(dibPixel(dib.get(), x, y),
                picture.pixel(int(across[std::size_t(x)]), int(down[std::size_t(y)])))
                << x << "," << y;
}

// Every EXIF orientation turns the smooth result as it turns the nearest one.
TEST(SmoothRead, TurnsLikeTheNearestRead)
{
    const QImage upright = quadrants(160, 96);
    const ScratchDir dir;
    // Orientations 5 to 8 swap width and height, so the sizes are compared as well as the colours.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const auto path = dir.write("turned" + std::to_string(orientation) + ".jpg",
            withExifOrientation(encodeJpeg(storedFor(upright, orientation), 95), orientation));
        const imglib::DibPtr nearest = readFitted(path, 80, 80);
        imglib::DibPtr smooth;
        {
            // The inner scope ends smoothing before the next turn of the loop, whose first read
            // must be a nearest one. The block is declared outside so that it outlives the switch.
            const Smooth on;
            smooth = readFitted(path, 80, 80);
        }
        ASSERT_TRUE(nearest && smooth) << orientation;
        ASSERT_EQ(smooth->header.biWidth, nearest->header.biWidth) << orientation;
        ASSERT_EQ(smooth->header.biHeight, nearest->header.biHeight) << orientation;
        const int width = smooth->header.biWidth, height = smooth->header.biHeight;
        // The middles of the four quadrants, such as (20, 12) and (60, 12) in an 80 by 48 result.
        // Near the seams smoothing blends two colours where nearest picks one, while a wrong turn
        // would put another quadrant's colour here.
        for (const auto& [x, y] :
            { std::pair { width / 4, height / 4 }, std::pair { 3 * width / 4, height / 4 },
                std::pair { width / 4, 3 * height / 4 }, std::pair { 3 * width / 4, 3 * height / 4 } }) {
            const QRgb a = dibPixel(smooth.get(), x, y), b = dibPixel(nearest.get(), x, y);
            EXPECT_LE(std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)) }),
                12)
                << "orientation " << orientation << " at " << x << "," << y;
        }
    }
}

// The colours of a tagged picture are converted once it is reduced.
TEST(SmoothRead, TaggedPicturesAreConverted)
{
    const QImage patches = colourPatches();
    const ScratchDir dir;
    const auto path = dir.write("p3.png", withPngIcc(encodePng(patches), displayP3Profile()));
    const Smooth smooth;
    const imglib::DibPtr dib = readFitted(path, patches.width() / 2, patches.height() / 2);
    ASSERT_TRUE(dib);
    const QImage expected = convertedByLcms(patches, displayP3Profile());
    for (int i = 0; i < kPatchCount; ++i) {
        // Halved, result pixel i * kPatchSize / 2 + 1 covers source columns i * kPatchSize + 2 and
        // + 3, so both sides look at the same spot, clear of the patch's border.
        const QRgb got = dibPixel(dib.get(), i * kPatchSize / 2 + 1, 1),
                   want = expected.pixel(i * kPatchSize + 2, 2);
        EXPECT_LE(std::max({ std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                      std::abs(qBlue(got) - qBlue(want)) }),
            1)
            << "patch " << i;
    }
}

// Interlaced rows come in passes; reduced, they give what the same picture
// stored plainly gives.
TEST(SmoothRead, InterlacedPicturesReduceAsPlainOnes)
{
    SKIP_WITHOUT_CORPUS();
    const auto folder = corpusDir() / "pngsuite";
    const Smooth smooth;
    // In PngSuite's names basi is interlaced and basn is not; 2c08 is 8-bit RGB and 6a08 8-bit
    // RGBA.
    for (const std::string picture : { "2c08", "6a08" }) {
        const imglib::DibPtr interlaced = readFitted(folder / ("basi" + picture + ".png"), 13, 13);
        const imglib::DibPtr plain = readFitted(folder / ("basn" + picture + ".png"), 13, 13);
        ASSERT_TRUE(interlaced && plain) << picture;
        // Exact equality: the order in which rows arrive must not change even the rounding.
        EXPECT_EQ(maxChannelDifference(dibToImage(interlaced.get()), dibToImage(plain.get())), 0) << picture;
    }
}

} // namespace
