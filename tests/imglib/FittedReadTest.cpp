// The picture fitted to a box: the size the viewer fits it to, and exactly
// the pixels Qt's nearest-neighbour stretch of the whole picture shows there.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <string>

#include "CodecFixtures.h"
#include "DibTestSupport.h"
#include "PictureFixtures.h"
#include "imglib/FitBox.h"

namespace {

using namespace imglib_test;

struct FitCase {
    imglib::PixelSize picture;
    imglib::PixelSize box;
    imglib::PixelSize fitted;
};

TEST(FitInBox, ScalesDownKeepingProportionsAndTruncating)
{
    const FitCase cases[] = {
        { { 1600, 1200 }, { 1024, 768 }, { 1024, 768 } },
        { { 300, 200 }, { 1024, 768 }, { 300, 200 } },
        { { 2000, 500 }, { 1024, 768 }, { 1024, 256 } },
        { { 1280, 1024 }, { 1024, 768 }, { 960, 768 } },
        { { 3000, 1000 }, { 800, 600 }, { 800, 266 } },
        { { 596, 596 }, { 640, 480 }, { 479, 480 } },
        { { 640, 480 }, { 640, 480 }, { 640, 480 } },
        { { 0, -5 }, { 640, 480 }, { 1, 1 } },
    };
    for (const FitCase& c : cases) {
        const imglib::PixelSize fitted = imglib::fitInBox(c.picture, c.box);
        EXPECT_EQ(fitted.width, c.fitted.width) << c.picture.width << "x" << c.picture.height;
        EXPECT_EQ(fitted.height, c.fitted.height) << c.picture.width << "x" << c.picture.height;
    }
}

// `image` in `format` as Qt's writer for it writes it; empty where Qt has none.
Bytes encodeWithQt(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return {};
    return Bytes(data.begin(), data.end());
}

// The whole picture stretched onto width x height as the image window draws
// it: rows bottom-up, drawn upside down, no smoothing.
QImage qtStretch(const PackedDib* whole, int width, int height)
{
    const QImage view = dibToImage(whole).mirrored(false, true);
    QImage target(width, height, QImage::Format_RGB32);
    target.fill(Qt::magenta);
    QPainter painter(&target);
    painter.setTransform(QTransform(1, 0, 0, -1, 0, height));
    painter.drawImage(QRect(0, 0, width, height), view);
    return target;
}

// Compares the fitted read of `path` in `box` with Qt's stretch of its whole
// read onto the size the box fits it to.
void expectFittedAsStretched(
    const std::filesystem::path& path, imglib::PixelSize box, const std::string& name)
{
    const imglib::DibPtr whole = readDib(path);
    ASSERT_TRUE(whole) << name;
    const imglib::DibPtr fitted(
        ReadFileIntoFittedDIB(path.c_str(), std::int32_t(box.width), std::int32_t(box.height)));
    ASSERT_TRUE(fitted) << name;
    const imglib::PixelSize size = imglib::fitInBox({ whole->header.biWidth, whole->header.biHeight }, box);
    const bool shown = size.width >= 1 && size.height >= 1;
    ASSERT_EQ(fitted->header.biWidth, shown ? size.width : whole->header.biWidth) << name;
    ASSERT_EQ(fitted->header.biHeight, shown ? size.height : whole->header.biHeight) << name;
    const QImage expected
        = shown ? qtStretch(whole.get(), int(size.width), int(size.height)) : dibToImage(whole.get());
    EXPECT_EQ(dibToImage(fitted.get()), expected) << name;
}

TEST(FittedRead, ShowsWhatTheStretchOfTheWholePictureShowed)
{
    struct Case {
        int width, height;
        imglib::PixelSize box;
    };
    const Case cases[] = {
        { 1000, 700, { 640, 480 } }, // too wide and too tall
        { 596, 596, { 640, 480 } }, // the truncated side
        { 3000, 1000, { 800, 600 } }, // too wide
        { 500, 1400, { 800, 600 } }, // too tall
        { 641, 481, { 640, 480 } }, // a pixel over
        { 640, 480, { 640, 480 } }, // exactly the box: whole
        { 300, 200, { 640, 480 } }, // smaller: whole
        { 1, 2000, { 300, 200 } }, // the fit makes a side 0: whole
        { 2000, 3, { 640, 480 } }, // a thin strip
        // Sides where sampling from the far end and from the near end pick
        // different pixels (rows 478 to 313, columns 779 to 352).
        { 600, 478, { 640, 313 } },
        { 779, 500, { 352, 480 } },
    };
    ScratchDir folder;
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        const QImage picture = photoLike(c.width, c.height);
        expectFittedAsStretched(folder.write(name + ".jpg", encodeJpeg(picture)), c.box, name + " JPEG");
        expectFittedAsStretched(folder.write(name + ".png", encodePng(picture)), c.box, name + " PNG");
    }
}

TEST(FittedRead, AJpegDecodedInStripsIsSampledAsOneDecodeWouldBe)
{
    // Large enough to be decoded in strips on several threads, cut at its
    // restart markers (one every row of MCUs) or from its entropy index;
    // upright, mirrored (each strip picks the columns from the far end) and
    // upside down.
    const QImage picture = photoLike(2400, 1800, 5);
    ScratchDir folder;
    for (const int restartRows : { 1, 0 }) {
        const Bytes jpeg = encodeJpegWithRestarts(picture, 3, 2, 2, restartRows, 0);
        for (const int orientation : { 1, 2, 3 })
            for (const imglib::PixelSize box :
                { imglib::PixelSize { 1920, 1080 }, imglib::PixelSize { 641, 479 } })
                expectFittedAsStretched(folder.write("strips.jpg", withExifOrientation(jpeg, orientation)),
                    box,
                    std::string(restartRows != 0 ? "restart markers" : "indexed") + ", orientation "
                        + std::to_string(orientation) + ", " + std::to_string(box.width) + "x"
                        + std::to_string(box.height));
    }
}

TEST(FittedRead, EveryOrientationIsSampledUpright)
{
    // Noise at full quality and 4:4:4: no two neighbouring pixels alike.
    QImage noise(779, 478, QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (state = state * 1664525u + 1013904223u) >> 8);
    const Bytes jpeg = encodeJpeg(noise, 100, 0);
    // Upright or turned, a side goes from 478 to 313 or from 779 to 352,
    // where a sampling from the wrong end shows.
    ScratchDir folder;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const bool turned = orientation >= 5;
        const std::string name = "orientation " + std::to_string(orientation);
        const auto path = folder.write(name + ".jpg", withExifOrientation(jpeg, orientation));
        expectFittedAsStretched(
            path, turned ? imglib::PixelSize { 313, 779 } : imglib::PixelSize { 779, 313 }, name);
        expectFittedAsStretched(path,
            turned ? imglib::PixelSize { 478, 352 } : imglib::PixelSize { 352, 478 }, name + ", narrow");
    }
}

TEST(FittedRead, EveryReaderHandsItsRowsToTheSampling)
{
    const QImage picture = photoLike(400, 300);
    const QImage translucent = [&] {
        QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, (image.pixel(x, y) & 0x00FFFFFFu) | std::uint32_t(x % 256) << 24);
        return image;
    }();
    ScratchDir folder;
    const struct {
        const char* name;
        Bytes bytes;
    } files[] = {
        { "a.png", encodePng(translucent) },
        // JPEG rows the block does not show are skipped: every subsampling's
        // upsampling must still see the rows around the ones kept.
        { "progressive.jpg", encodeJpeg(picture, 90, -1, true) },
        { "422.jpg", encodeJpeg(picture, 90, 1) },
        { "440.jpg", encodeJpeg(picture, 90, 4) },
        { "411.jpg", encodeJpeg(picture, 90, 5) },
        { "a.heic", encodeHeif(picture, HeifCodec::hevc) },
        { "a.jxl", encodeJxl(picture) },
        { "a.bmp", encodeWithQt(picture, "bmp") },
        { "a.webp", encodeWithQt(translucent, "webp") },
    };
    for (const auto& file : files) {
        ASSERT_FALSE(file.bytes.empty()) << file.name;
        expectFittedAsStretched(folder.write(file.name, file.bytes), { 150, 150 }, file.name);
    }
}

TEST(FittedRead, InterlacedPassesAreSampledAsTheyCome)
{
    SKIP_WITHOUT_CORPUS();
    for (const char* name : { "pngsuite/basi2c08.png", "pngsuite/basi6a08.png", "pngsuite/basi0g16.png" })
        expectFittedAsStretched(corpusDir() / name, { 21, 13 }, name);
}

TEST(FittedRead, EightBitPicturesComeOutWhole)
{
    ScratchDir folder;
    const QImage indexed = photoLike(300, 200).convertToFormat(QImage::Format_Indexed8);
    const auto path = folder.write("indexed.png", encodePng(indexed));
    const imglib::DibPtr fitted(ReadFileIntoFittedDIB(path.c_str(), 100, 100));
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->header.biBitCount, 8);
    EXPECT_EQ(fitted->header.biWidth, 300);
    EXPECT_EQ(dibToImage(fitted.get()), dibToImage(readDib(path).get()));
}

} // namespace
