#pragma once

// A slide viewer on Qt's platform for the benchmarks: a display of any size
// and a library whose every picture is a generated 32-bit block.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "picture/ImageLibrary.h"
#include "platform/Display.h"

namespace bench {

constexpr int kPictureWidth = 6000; // 24 megapixels
constexpr int kPictureHeight = 4000;

// One true-colour screen of that size, at ratio 1.
class BenchDisplay : public platform::Display {
public:
    BenchDisplay(int width, int height)
        : width_(width)
        , height_(height)
    { }
    int bitsPerPixel() const override { return 32; }
    int planes() const override { return 1; }
    bool hasPaletteCapability() const override { return false; }
    int paletteSize() const override { return 0; }
    int numColors() const override { return -1; }
    platform::Rect desktopRect() const override { return { 0, 0, width_, height_ }; }
    std::vector<platform::Screen> screens() const override
    {
        return { { 1, desktopRect(), { width_, height_ }, 1.0, 32 } };
    }

private:
    int width_;
    int height_;
};

// Every read is a 32-bit 6000 x 4000 block with a pattern; each read's
// pattern differs from the last, so that two slides in a row differ. Made
// fitting, a fitted read gives the pattern at the size the box fits it to,
// as the picture library reads a slide for the screen.
class PatternLibrary : public ImageLibrary {
public:
    explicit PatternLibrary(bool fitting = false)
        : fitting_(fitting)
    { }

    PackedDib* readFileIntoDIB(const char*) override { return makePicture(reads_++); }
    PackedDib* readFittedDIB(const char* path, int width, int height) override
    {
        if (!fitting_ || (width >= kPictureWidth && height >= kPictureHeight))
            return readFileIntoDIB(path);
        // The larger reduction of the two sides, the other side scaled with it.
        const bool heightRules = std::int64_t(height) * kPictureWidth < std::int64_t(width) * kPictureHeight;
        const int fittedWidth
            = heightRules ? int(std::int64_t(kPictureWidth) * height / kPictureHeight) : width;
        const int fittedHeight
            = heightRules ? height : int(std::int64_t(kPictureHeight) * width / kPictureWidth);
        return makePicture(reads_++, fittedWidth, fittedHeight);
    }
    PackedDib* reduceDIB(PackedDib* dib, unsigned, int) override { return dib; }
    platform::Palette* createDIBPalette(const PackedDib*) override { return nullptr; }
    void dibFree(PackedDib* dib) override { std::free(dib); }
    int lastError() override { return 0; }

    static PackedDib* makePicture(unsigned seed = 0, int width = kPictureWidth, int height = kPictureHeight)
    {
        const std::size_t stride = std::size_t(width) * 4;
        const std::size_t rows = stride * std::size_t(height);
        auto* block = static_cast<std::uint8_t*>(std::malloc(sizeof(BitmapInfoHeader) + rows));
        const BitmapInfoHeader header { 40, width, height, 1, 32, kBiRgb, std::uint32_t(rows), 0, 0, 0, 0 };
        std::memcpy(block, &header, sizeof header);
        std::uint8_t* pixels = block + sizeof header;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* pixel = pixels + std::size_t(y) * stride + std::size_t(x) * 4;
                pixel[0] = std::uint8_t(x + seed), pixel[1] = std::uint8_t(y), pixel[2] = std::uint8_t(x ^ y);
                pixel[3] = 0xFF;
            }
        return reinterpret_cast<PackedDib*>(block);
    }

private:
    bool fitting_;
    unsigned reads_ = 0;
};

} // namespace bench
