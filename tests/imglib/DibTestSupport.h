#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imglib/DibBlock.h"
#include "imglib/ImgLib.h"

// Helpers for the picture library's tests: reading blocks into the library's
// own owning handle (imglib::DibPtr), reading their pixels in picture
// coordinates, the public corpus and scratch files.
namespace imglib_test {

// Colour management off while it lives: for comparisons with readers that
// apply no profile or gamma (Qt's), and for pictures as decoded.
class ColourManagementOff {
public:
    ColourManagementOff() { SetImgLibColourManagement(0); }
    ~ColourManagementOff() { SetImgLibColourManagement(1); }
    ColourManagementOff(const ColourManagementOff&) = delete;
    ColourManagementOff& operator=(const ColourManagementOff&) = delete;
};

// Reads a file; null with the code in `error` on failure.
imglib::DibPtr readDib(const std::filesystem::path& path, int* error = nullptr);

// The colour of the pixel at (x, y), y counted from the top, as 0xFFRRGGBB:
// through the colour table for 8-bit blocks.
QRgb dibPixel(const PackedDib* dib, int x, int y);

// The whole block as a Format_RGB32 image, top row first.
QImage dibToImage(const PackedDib* dib);

// Largest difference of any channel between two images of the same size.
int maxChannelDifference(const QImage& a, const QImage& b);
// Mean absolute difference per channel.
double meanChannelDifference(const QImage& a, const QImage& b);
// The mean of each channel over the image: red, green, blue.
std::array<double, 3> channelMeans(const QImage& image);

// The corpus folder, or empty when it is absent.
std::filesystem::path corpusDir();
// The files below `folder` (recursively) whose names end in `suffix`, sorted.
std::vector<std::filesystem::path> filesIn(
    const std::filesystem::path& folder, const std::string& suffix = "");

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Writes `bytes` to a file of that name in the folder and returns its path.
    std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path path_;
};

} // namespace imglib_test

#define SKIP_WITHOUT_CORPUS()                                                                                \
    do {                                                                                                     \
        if (imglib_test::corpusDir().empty())                                                                \
            GTEST_SKIP() << "the test-picture corpus is not at " LUMARO_CORPUS_DIR;                          \
    } while (false)
