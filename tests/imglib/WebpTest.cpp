// WebP decoding: still pictures through libwebp straight into the block, as
// Qt's reader shows them; animations by Qt, their first frame.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <cstdlib>

#include <webp/encode.h>
#include <webp/mux.h>

#include "DibTestSupport.h"
#include "PictureFixtures.h"

namespace {

using namespace imglib_test;

// Qt's WebP writer turns lossless at quality 100 and is lossy below it, so this one helper
// supplies both kinds of stream.
Bytes encodeWebp(const QImage& image, int quality)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "WEBP", quality);
    return Bytes(data.begin(), data.end());
}

QImage qtRead(const Bytes& webp)
{
    // The buffer reads from this array without owning it, so the array has to outlive the read.
    QByteArray data(reinterpret_cast<const char*>(webp.data()), qsizetype(webp.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "webp").read();
}

// Alpha climbs from 0 in the left column to 255 in the right one: at width 50, column 10 gets 10 *
// 255 / 49 = 52. The width must be at least 2, or the division is by zero.
QImage translucent(int width, int height)
{
    // setPixel keeps the alpha only in a format that has an alpha channel.
    QImage image = photoLike(width, height).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = image.pixel(x, y);
            image.setPixel(x, y, qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), (x * 255) / (width - 1)));
        }
    return image;
}

// Two frames: the first one's picture, then another.
Bytes animated(const QImage& first, const QImage& second)
{
    // The canvas takes the first picture's size, so both pictures must have the same dimensions.
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(first.width(), first.height(), &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (const QImage& frame : { first, second }) {
        const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
        WebPPicture picture;
        WebPPictureInit(&picture);
        // Set before the import, so that the pixels land in the picture's ARGB plane and are not
        // converted to YUV.
        picture.use_argb = 1;
        picture.width = argb.width();
        picture.height = argb.height();
        WebPPictureImportBGRA(&picture, argb.constBits(), int(argb.bytesPerLine()));
        WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    // The null frame ends the animation and gives the last frame its duration: the frames start at
    // 0 and 100, and this call at 200 lets the second last 100 ms.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    // Copied out first, because WebPDataClear frees the assembled buffer.
    Bytes bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

struct WebpCase {
    const char* name;
    Bytes webp;
    int tolerance; // premultiplying translucent colours may round differently
};

TEST(Webp, EveryKindDecodesAsQtShowsIt)
{
    const WebpCase cases[] = {
        { "lossy", encodeWebp(photoLike(67, 41), 80), 0 },
        { "lossless", encodeWebp(photoLike(67, 41), 100), 0 },
        { "translucent", encodeWebp(translucent(50, 30), 100), 1 },
        { "animated", animated(quadrants(32, 24), photoLike(32, 24)), 0 },
    };
    ScratchDir dir;
    for (const WebpCase& c : cases) {
        // For the animation a single read gives the first frame, which is what the library's block
        // is compared with.
        const QImage reference = qtRead(c.webp);
        ASSERT_FALSE(reference.isNull()) << c.name;
        const imglib::DibPtr dib = readDib(dir.write(std::string(c.name) + ".webp", c.webp));
        ASSERT_TRUE(dib) << c.name;
        ASSERT_EQ(dib->header.biWidth, reference.width()) << c.name;
        ASSERT_EQ(dib->header.biHeight, reference.height()) << c.name;
        int worst = 0;
        for (int y = 0; y < reference.height(); ++y)
            for (int x = 0; x < reference.width(); ++x) {
                const QRgb ours = dibPixel(dib.get(), x, y);
                // Premultiplying and then forcing alpha to 255 gives the colour as laid over
                // black: red 200 at alpha 128 becomes 100.
                const QRgb theirs = qPremultiply(reference.pixel(x, y)) | 0xFF000000u;
                ASSERT_EQ(qAlpha(ours), 255) << c.name;
                // The largest channel difference is gathered over the whole picture, so a mismatch
                // is reported once for a case and not once for a pixel.
                worst = std::max({ worst, std::abs(qRed(ours) - qRed(theirs)),
                    std::abs(qGreen(ours) - qGreen(theirs)), std::abs(qBlue(ours) - qBlue(theirs)) });
            }
        EXPECT_LE(worst, c.tolerance) << c.name;
    }
}

TEST(Webp, DamagedAndTruncatedFilesAreUnsupported)
{
    const Bytes webp = encodeWebp(photoLike(64, 48), 80);
    // A lossy frame starts with the code 9D 01 2A; without it there is no
    // frame.
    Bytes noStartCode = webp;
    const Bytes startCode = { 0x9D, 0x01, 0x2A };
    const auto code = std::search(noStartCode.begin(), noStartCode.end(), startCode.begin(), startCode.end());
    // Stops the test here if the code is not found, since the next line writes through the
    // iterator.
    ASSERT_NE(code, noStartCode.end());
    *code = 0x00;
    ScratchDir dir;
    // Twenty bytes hold the 12-byte RIFF header and one 8-byte chunk header, so no picture data is
    // left.
    const std::pair<const char*, Bytes> cases[] = {
        { "cut.webp", Bytes(webp.begin(), webp.begin() + std::ptrdiff_t(webp.size() / 2)) },
        { "header-only.webp", Bytes(webp.begin(), webp.begin() + 20) },
        { "no-start-code.webp", noStartCode },
    };
    for (const auto& [name, bytes] : cases) {
        // Reset for each file, so the code checked below comes from this read and not from the one
        // before.
        int error = 0;
        EXPECT_FALSE(readDib(dir.write(name, bytes), &error)) << name;
        EXPECT_EQ(error, kImgLibUnsupported) << name;
    }
}

} // namespace
