/*
 * Builds pictures and image files in memory: drawn QImages, encodings of them, and hand-assembled
 * files whose headers state whatever size the caller passes. The functions that alter a JPEG take
 * finished bytes and return a changed copy, so they can be applied to what an encoder returned.
 * Hand-built PNG chunks go through one writer that adds the length and checksum, while the BMP and
 * GIF bytes are laid down field by field in little-endian order. Nothing is kept between calls,
 * and the noise comes from a generator seeded by the caller.
 */
#include "PictureFixtures.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
#include <cstdlib>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <turbojpeg.h>

#include "tests/support/ExifBytes.h"

namespace imglib_test {

namespace {

using exif_test::put16;
using exif_test::put32;

void putBe32(Bytes& out, std::uint32_t value)
{
    put32(out, value, true);
}

// The CRC-32 that PNG uses, worked bit by bit with the reflected polynomial. The register starts
// as all ones and is inverted at the end. Subtracting the low bit from zero gives a mask of all
// ones or all zeros, so the polynomial is applied only when the bit shifted out is 1.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With an odd size the middle column and row belong to the right and bottom: a width
            // of 5 gives columns 0 and 1 to the left and 2 to 4 to the right.
            const bool right = x >= width / 2, bottom = y >= height / 2;
            image.setPixel(
                x, y, bottom ? (right ? 0xFFFFFF00u : 0xFF0000FFu) : (right ? 0xFF00FF00u : 0xFFFF0000u));
        }
    return image;
}

QImage checkerboard(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x + y) % 2 == 0 ? 0xFF000000u : 0xFFFFFFFFu);
    return image;
}

QImage photoLike(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // From -12 to 11, one value shared by the three channels and doubled for blue, which
            // so stays within 104 to 150. Red and green need the clamp, as their gradients start
            // at 0.
            const int noise = int(random.bounded(24u)) - 12;
            row[x] = qRgb(std::clamp(x * 255 / width + noise, 0, 255),
                std::clamp(y * 255 / height + noise, 0, 255), std::clamp(128 + noise * 2, 0, 255));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360u)), 180, 220));
        painter.setPen(Qt::NoPen);
        // The inner maximum keeps the random bound above zero for tiny pictures. For 64 x 48 the
        // bound is 16, so the draw is 0 to 15 and the size 4 to 15.
        const int size = std::max(4, int(random.bounded(unsigned(std::max(2, std::min(width, height) / 3)))));
        painter.drawEllipse(
            int(random.bounded(unsigned(width))), int(random.bounded(unsigned(height))), size, size);
    }
    return image;
}

Bytes encodeJpeg(const QImage& image, int quality, int subsampling, bool progressive)
{
    // RGB32 has four bytes a pixel, blue first on a little-endian machine, which is the layout
    // TJPF_BGRX names below.
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, source.constBits(), source.width(), int(source.bytesPerLine()), source.height(),
        TJPF_BGRX, &jpeg, &size, subsampling < 0 ? TJSAMP_420 : subsampling, quality,
        progressive ? TJFLAG_PROGRESSIVE : 0);
    // TurboJPEG allocated this buffer, as it was handed a null pointer, so the bytes are copied
    // out before tjFree releases it.
    Bytes bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

QImage decodedInOnePass(const Bytes& jpeg)
{
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    QImage image;
    if (tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace)
        == 0) {
        image = QImage(width, height, QImage::Format_RGB32);
        // Gives a defined colour to rows that a damaged file never fills; the decoder's result is
        // not consulted, so whatever it wrote is kept.
        image.fill(Qt::black);
        tjDecompress2(handle, jpeg.data(), jpeg.size(), image.bits(), width, int(image.bytesPerLine()),
            height, TJPF_BGRX, 0);
    }
    tjDestroy(handle);
    return image;
}

Bytes progressiveJpegOfManyScans(const QImage& image)
{
    constexpr int kLastCoefficient = 63;
    constexpr int kFirstBit = 4;
    // The DC scan comes first and at full precision, because a progressive file may not send a
    // component's AC coefficients before its DC.
    std::vector<jpeg_scan_info> scans { jpeg_scan_info { 1, { 0 }, 0, 0, 0, 0 } };
    for (int k = 1; k <= kLastCoefficient; ++k) {
        // Each coefficient is sent without its low four bits, then refined by the scans 4 to 3, 3
        // to 2, 2 to 1 and 1 to 0. That is 5 scans for each of 63 coefficients, 316 with the DC
        // scan.
        scans.push_back(jpeg_scan_info { 1, { 0 }, k, k, 0, kFirstBit });
        for (int bit = kFirstBit; bit > 0; --bit)
            scans.push_back(jpeg_scan_info { 1, { 0 }, k, k, bit, bit - 1 });
    }
    return fixtures::encodeWithLibjpeg(image, 1, [&](jpeg_compress_struct& info) {
        // The encoder gets a pointer into the vector, which therefore has to stay alive and
        // unchanged until the encoding returns.
        info.scan_info = scans.data();
        info.num_scans = int(scans.size());
    });
}

Bytes withExifOrientation(const Bytes& jpeg, int orientation, bool bigEndian)
{
    Bytes tiff;
    tiff.insert(tiff.end(), bigEndian ? "MM" : "II", (bigEndian ? "MM" : "II") + 2);
    put16(tiff, 42, bigEndian);
    // The directory starts at offset 8, straight after the byte-order mark, the 42 and this offset
    // itself.
    put32(tiff, 8, bigEndian);
    put16(tiff, 2, bigEndian); // two entries: a resolution unit, then the orientation
    for (const unsigned tag : { 0x0128u, 0x0112u }) {
        put16(tiff, tag, bigEndian);
        put16(tiff, 3, bigEndian); // SHORT
        put32(tiff, 1, bigEndian);
        // A SHORT fills the first two bytes of the four-byte value field in either byte order, and
        // the zero after it pads the rest: orientation 6 is 00 06 00 00 in big-endian and 06 00 00
        // 00 in little-endian.
        put16(tiff, tag == 0x0112u ? unsigned(orientation) : 2u, bigEndian);
        put16(tiff, 0, bigEndian);
    }
    put32(tiff, 0, bigEndian);
    return exif_test::withExif(jpeg, tiff);
}

Bytes withJpegSize(const Bytes& jpeg, int width, int height)
{
    Bytes out = jpeg;
    // Starts after the SOI and changes the first match only; without a match the copy is returned
    // as it came. The bound keeps the last byte written, at i + 8, inside the data.
    for (std::size_t i = 2; i + 9 < out.size(); ++i)
        if (out[i] == 0xFF && (out[i + 1] == 0xC0 || out[i + 1] == 0xC2)) {
            // The marker, a two-byte segment length and the precision byte come before the height,
            // which precedes the width, both high byte first. A width of 5000 is written as 0x13,
            // 0x88.
            out[i + 5] = std::uint8_t(height >> 8);
            out[i + 6] = std::uint8_t(height);
            out[i + 7] = std::uint8_t(width >> 8);
            out[i + 8] = std::uint8_t(width);
            break;
        }
    return out;
}

// The orientation must be 1 to 8, as it indexes the table below. From 5 on, the sides are swapped:
// for orientation 6 and an upright 4 x 3 picture the stored one is 3 x 4, and its pixel (0, 0) is
// taken from (3, 0), the upright top right corner.
QImage storedFor(const QImage& upright, int orientation)
{
    const bool turned = orientation >= 5;
    const int width = turned ? upright.height() : upright.width();
    const int height = turned ? upright.width() : upright.height();
    QImage stored(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Where the stored pixel (x, y) goes once the orientation is applied.
            const QPoint shown[] = { { x, y }, { width - 1 - x, y }, { width - 1 - x, height - 1 - y },
                { x, height - 1 - y }, { y, x }, { height - 1 - y, x }, { height - 1 - y, width - 1 - x },
                { y, width - 1 - x } };
            const QPoint at = shown[orientation - 1];
            stored.setPixel(x, y, upright.pixel(at));
        }
    return stored;
}

void appendPngChunk(Bytes& out, const char* type, const Bytes& body)
{
    putBe32(out, std::uint32_t(body.size()));
    // The checksum covers the type and body but not the length, so its start is noted here. It is
    // an index rather than a pointer because the insertions may move the buffer.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    putBe32(out, crc32(out.data() + start, out.size() - start));
}

Bytes encodePng(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(data.begin(), data.end());
}

Bytes pngClaiming(std::uint32_t width, std::uint32_t height)
{
    Bytes out { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    Bytes header;
    putBe32(header, width);
    putBe32(header, height);
    header.insert(header.end(), { 8, 2, 0, 0, 0 }); // 8-bit RGB
    appendPngChunk(out, "IHDR", header);
    appendPngChunk(out, "IDAT", { 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01 });
    appendPngChunk(out, "IEND", {});
    return out;
}

Bytes bmpClaiming(std::int32_t width, std::int32_t height)
{
    Bytes out { 'B', 'M' };
    // The file length: 14 bytes of file header, 40 of picture header and 64 of pixels, whatever
    // size is claimed. The pixel offset of 54 and the resize at the end have to agree with it.
    put32(out, 54 + 64, false);
    put32(out, 0, false);
    put32(out, 54, false);
    put32(out, 40, false);
    put32(out, std::uint32_t(width), false);
    // A negative height keeps its two's complement bits, -2 becoming 0xFFFFFFFE, which BMP reads
    // as rows stored from the top down.
    put32(out, std::uint32_t(height), false);
    put16(out, 1, false);
    put16(out, 24, false);
    // Six zero fields of four bytes complete the 40-byte picture header; the first, the
    // compression, means plain pixels.
    for (int field = 0; field < 6; ++field)
        put32(out, 0, false);
    out.resize(out.size() + 64, 0x80);
    return out;
}

Bytes gifWithFrame(
    unsigned screenWidth, unsigned screenHeight, unsigned left, unsigned top, unsigned width, unsigned height)
{
    Bytes out { 'G', 'I', 'F', '8', '9', 'a' };
    put16(out, screenWidth, false);
    put16(out, screenHeight, false);
    out.insert(out.end(), { 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF }); // a two-colour table
    out.push_back(0x2C);
    // The order the GIF image descriptor requires. The frame is not checked against the screen, so
    // it may reach beyond it.
    for (const unsigned value : { left, top, width, height })
        put16(out, value, false);
    // No local table; LZW data (code size 2) for a pixel or two, then the end.
    out.insert(out.end(), { 0, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B });
    return out;
}

} // namespace imglib_test
