#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

#include "tests/fixtures/JpegWithRestarts.h"

// Small pictures made at test time: JPEG encodings with and without an EXIF
// orientation, and headers that claim sizes their data does not have.
namespace imglib_test {

using Bytes = std::vector<std::uint8_t>;

// Four flat quadrants (red, green, blue, yellow from the top left, clockwise
// red-green on top) so that any turn or mirror is visible.
QImage quadrants(int width, int height);
// Gradients, noise and shapes: the kind of content a photograph has.
QImage photoLike(int width, int height, unsigned seed = 1);
// Black and white pixels alternating along rows and columns, black at the top
// left: every 2 x 2 area averages to mid grey.
QImage checkerboard(int width, int height);

// `image` encoded by libjpeg-turbo (4:2:0 unless `subsampling` says otherwise),
// baseline or progressive.
Bytes encodeJpeg(const QImage& image, int quality = 95, int subsampling = -1, bool progressive = false);
// JPEGs with restart markers, as the benchmarks write them too.
using fixtures::encodeJpegWithRestarts;
using fixtures::JpegCoding;
// The one-pass decode of `jpeg` by TurboJPEG's own decoder (a null image
// where it cannot read the header; what it decoded of a damaged file).
QImage decodedInOnePass(const Bytes& jpeg);
// `image` as a grey progressive JPEG of 316 scans, as many as a valid file
// of one component has with four bits of successive approximation: the DC
// scan, then each AC coefficient in a band of its own, sent and refined bit
// by bit. No encoder writes such a file; each scan is a pass over the whole
// picture.
Bytes progressiveJpegOfManyScans(const QImage& image);
// `jpeg` with an APP1 Exif segment recording `orientation` after its SOI.
Bytes withExifOrientation(const Bytes& jpeg, int orientation, bool bigEndian = false);
// `jpeg` with the frame header's width and height replaced (baseline or
// progressive).
Bytes withJpegSize(const Bytes& jpeg, int width, int height);

// The stored picture whose EXIF `orientation` turns it into `upright`.
QImage storedFor(const QImage& upright, int orientation);

// `image` as PNG bytes.
Bytes encodePng(const QImage& image);
// A PNG chunk of that type and body, with its length and CRC, added to `out`.
void appendPngChunk(Bytes& out, const char* type, const Bytes& body);
// A PNG signature and header chunk (correct CRC) claiming the size, then a
// tiny image-data chunk and the end.
Bytes pngClaiming(std::uint32_t width, std::uint32_t height);
// A 24-bit BMP file header claiming the size, with a few bytes of pixels.
Bytes bmpClaiming(std::int32_t width, std::int32_t height);
// A GIF with a logical screen of the first size and one frame of the second
// at (left, top), black and white, its data only a few pixels long.
Bytes gifWithFrame(unsigned screenWidth, unsigned screenHeight, unsigned left, unsigned top, unsigned width,
    unsigned height);

} // namespace imglib_test
