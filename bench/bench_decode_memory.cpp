// Memory of the picture library, measured rather than assumed, in one run:
// - for each hostile file (a few bytes that ask for a large picture) and for
//   each real picture of a slide show, the peak resident memory the load
//   takes beyond what the process held before it, beside the block it
//   produces; the ratio is what the decoder costs over its result;
// - a slide show's order (each picture read while the previous one is still
//   held, then the previous one released) over 24-megapixel JPEGs and PNGs:
//   the peak over the show, in blocks, and the resident memory after the last
//   picture is released, against the memory before the show.
// The process's peak is reset between loads (Linux's clear_refs), so every
// figure is that load's own. Files are made in the temporary folder.

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <turbojpeg.h>
#include <unistd.h>
#include <zlib.h>

#include "bench/BenchSupport.h"
#include "imglib/ImgLib.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr double kMiB = 1024.0 * 1024.0;

using bench::statusBytes;

double residentBytes()
{
    return statusBytes("VmRSS:");
}

double peakBytes()
{
    return statusBytes("VmHWM:");
}

// Makes the peak the current resident size, so the next peak is that of
// what follows.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double blockBytes(const PackedDib* dib)
{
    return 40.0 + 4.0 * dib->header.biClrUsed + dib->header.biSizeImage;
}

void put16(Bytes& out, unsigned value)
{
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void put32(Bytes& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

Bytes gif(unsigned screenWidth, unsigned screenHeight, unsigned frameWidth, unsigned frameHeight)
{
    Bytes out { 'G', 'I', 'F', '8', '9', 'a' };
    put16(out, screenWidth);
    put16(out, screenHeight);
    out.insert(out.end(), { 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x2C, 0, 0, 0, 0 });
    put16(out, frameWidth);
    put16(out, frameHeight);
    out.insert(out.end(), { 0, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B });
    return out;
}

Bytes jpeg(const QImage& image, int subsampling, bool progressive)
{
    tjhandle handle = tjInitCompress();
    unsigned char* data = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, image.constBits(), image.width(), int(image.bytesPerLine()), image.height(),
        TJPF_BGRX, &data, &size, subsampling, 90, progressive ? TJFLAG_PROGRESSIVE : 0);
    Bytes bytes(data, data + size);
    tjFree(data);
    tjDestroy(handle);
    return bytes;
}

// A small JPEG whose frame header claims another size: the decoder makes
// the claimed picture from data for a few blocks.
Bytes jpegClaiming(int width, int height, int subsampling, bool progressive)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    Bytes out = jpeg(small, subsampling, progressive);
    for (std::size_t i = 2; i + 9 < out.size(); ++i)
        if (out[i] == 0xFF && (out[i + 1] == 0xC0 || out[i + 1] == 0xC2)) {
            out[i + 5] = std::uint8_t(height >> 8);
            out[i + 6] = std::uint8_t(height);
            out[i + 7] = std::uint8_t(width >> 8);
            out[i + 8] = std::uint8_t(width);
            break;
        }
    return out;
}

Bytes encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return Bytes(data.begin(), data.end());
}

Bytes encodePng(const QImage& image, int quality)
{
    return encode(image, "PNG", quality);
}

// A 24-bit BMP header claiming the size, with a few bytes of pixels.
Bytes bmpClaiming(std::int32_t width, std::int32_t height)
{
    Bytes out { 'B', 'M' };
    for (const std::uint32_t value : { 54u + 64u, 0u, 54u, 40u })
        put32(out, value);
    put32(out, std::uint32_t(width));
    put32(out, std::uint32_t(height));
    put16(out, 1);
    put16(out, 24);
    for (int field = 0; field < 6; ++field)
        put32(out, 0);
    out.resize(out.size() + 64, 0x80);
    return out;
}

Bytes ppmClaiming(int width, int height)
{
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    Bytes out(header.begin(), header.end());
    out.resize(out.size() + 300, 0x40);
    return out;
}

void putBigEndian32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

void putChunk(Bytes& out, const char* type, const Bytes& data)
{
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    putBigEndian32(out, std::uint32_t(data.size()));
    out.insert(out.end(), typed.begin(), typed.end());
    putBigEndian32(out, std::uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// A PNG of a few dozen bytes whose header claims width x height RGB pixels
// and whose data is one short row.
Bytes pngClaiming(std::uint32_t width, std::uint32_t height)
{
    Bytes out { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    Bytes header;
    putBigEndian32(header, width);
    putBigEndian32(header, height);
    header.insert(header.end(), { 8, 2, 0, 0, 0 });
    putChunk(out, "IHDR", header);
    const Bytes row(8, 0);
    Bytes packed(64);
    uLongf packedSize = packed.size();
    compress2(packed.data(), &packedSize, row.data(), uLong(row.size()), 9);
    packed.resize(packedSize);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

QImage photograph(int width, int height)
{
    QRandomGenerator random(11);
    return bench::gradientWithGrain(width, height, random);
}

fs::path writeFile(const std::string& name, const Bytes& bytes)
{
    fs::path path
        = fs::temp_directory_path() / ("lumaro-bench-memory-" + std::to_string(getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

struct Hostile {
    std::string name;
    Bytes bytes;
};

// Loads each file on its own and prints what the load took.
void measureLoads(const std::vector<Hostile>& files)
{
    std::printf(
        "%-34s %10s %6s %10s %10s %8s\n", "file", "bytes", "code", "block MiB", "peak MiB", "peak/block");
    for (const Hostile& file : files) {
        const fs::path path = writeFile(file.name, file.bytes);
        resetPeak();
        const double before = residentBytes();
        PackedDib* dib = ReadFileIntoDIB(path.c_str());
        const double peak = peakBytes() - before;
        const int code = dib != nullptr ? 0 : GetLastImgLibError();
        const double block = dib != nullptr ? blockBytes(dib) : 0;
        DIBFree(dib);
        fs::remove(path);
        std::printf("%-34s %10zu %6d %10.1f %10.1f %8.2f\n", file.name.c_str(), file.bytes.size(), code,
            block / kMiB, peak / kMiB, block > 0 ? peak / block : 0.0);
    }
}

// Loads the pictures in a show's order, twice over, and prints the show's
// peak and what is left once the last picture is released.
void measureShow(const char* name, const std::vector<fs::path>& pictures)
{
    resetPeak();
    const double before = residentBytes();
    PackedDib* shown = nullptr;
    double block = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (const fs::path& picture : pictures) {
            PackedDib* next = ReadFileIntoDIB(picture.c_str());
            if (next == nullptr) {
                std::printf("%s: %s failed with code %d\n", name, picture.c_str(), GetLastImgLibError());
                continue;
            }
            block = blockBytes(next);
            DIBFree(shown);
            shown = next;
        }
    const double held = residentBytes();
    DIBFree(shown);
    const double after = residentBytes();
    const double peak = peakBytes() - before;
    std::printf("%-10s block %6.1f MiB | show peak %6.1f MiB = %4.2f blocks + %5.1f MiB | held %6.1f MiB | "
                "after the show %+6.1f MiB against before\n",
        name, block / kMiB, peak / kMiB, peak / block, (peak - 2 * block) / kMiB, (held - before) / kMiB,
        (after - before) / kMiB);
}

} // namespace

int main()
{
    std::printf("Loads of hostile files (and, for scale, real pictures)\n");
    const QImage zeros = [] {
        QImage image(16000, 16000, QImage::Format_RGB32);
        image.fill(Qt::black);
        return image;
    }();
    const QImage photo = photograph(6000, 4000);
    measureLoads({
        { "gif-45312x0-screen.gif", gif(45312, 0, 45312, 4880) },
        { "gif-frame-beyond-screen.gif", gif(4000, 3000, 20000, 20000) },
        { "jpeg-claims-65000x2866.jpg", jpegClaiming(65000, 2866, TJSAMP_420, false) },
        { "jpeg-progressive-8000x8000-444.jpg", jpegClaiming(8000, 8000, TJSAMP_444, true) },
        { "jpeg-progressive-8000x8000-420.jpg", jpegClaiming(8000, 8000, TJSAMP_420, true) },
        { "png-16000x16000-zeros.png", encodePng(zeros, 0) },
        { "png-claims-16384x16384.png", pngClaiming(16384, 16384) },
        { "bmp-claims-16000x16000.bmp", bmpClaiming(16000, 16000) },
        { "ppm-claims-16000x16000.ppm", ppmClaiming(16000, 16000) },
        { "text-starting-BM.bmp",
            { 'B', 'M', ' ', 'i', 's', ' ', 'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e',
                '.', '\n' } },
        { "webp-8000x8000-black.webp", encode(zeros.copy(0, 0, 8000, 8000), "WEBP", 100) },
        { "pgm-6000x4000-grey.pgm", encode(photo.convertToFormat(QImage::Format_Grayscale8), "PGM") },
        { "ppm-6000x4000.ppm", encode(photo, "PPM") },
        { "tiff-6000x4000.tif", encode(photo, "TIFF") },
        { "tiff-3000x2000-16bit.tif",
            encode(photo.copy(0, 0, 3000, 2000).convertToFormat(QImage::Format_RGBA64), "TIFF") },
        { "bmp-6000x4000-24bit.bmp", encode(photo.convertToFormat(QImage::Format_RGB888), "BMP") },
        { "photo-24mp.jpg", jpeg(photo, TJSAMP_420, false) },
        { "photo-24mp-progressive.jpg", jpeg(photo, TJSAMP_420, true) },
        { "photo-24mp.png", encodePng(photo, 50) },
    });
    std::printf("\nSlide shows of three 24-megapixel pictures, each shown twice\n");
    std::vector<fs::path> jpegs, pngs;
    for (int i = 0; i < 3; ++i) {
        const QImage picture = photograph(6000, 4000).mirrored(i == 1, i == 2);
        jpegs.push_back(writeFile("show-" + std::to_string(i) + ".jpg", jpeg(picture, TJSAMP_420, false)));
        pngs.push_back(writeFile("show-" + std::to_string(i) + ".png", encodePng(picture, 50)));
    }
    measureShow("JPEG", jpegs);
    measureShow("PNG", pngs);
    for (const auto& files : { jpegs, pngs })
        for (const fs::path& file : files)
            fs::remove(file);
    return 0;
}
