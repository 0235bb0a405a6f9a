#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "picture/ImageLibrary.h"
#include "platform/Display.h"

// Builds PackedDib blocks in memory and stands in for the picture library:
// reads answer with scripted blocks, and every call is logged in order
// ("read", "reduce <count>", "palette", "free", "delete palette") so tests
// can check what was released, when, and how often.
namespace viewer_test {

// A block of the given size and bit count, its colour table, rows zeroed.
PackedDib* makeDib(int width, int height, int bitCount, const std::vector<RgbQuad>& table = {});
// A 32-bit block whose top-left-first pixels are 0x00RRGGBB values, row by row.
PackedDib* makeTrueColour(int width, int height, const std::vector<std::uint32_t>& topDownPixels);
// An 8-bit block with the table and top-down indices, row by row.
PackedDib* makeIndexed(int width, int height, const std::vector<RgbQuad>& table,
    const std::vector<std::uint8_t>& topDownIndices, int bitCount = 8);
// n distinct colours.
std::vector<RgbQuad> colourTable(std::size_t n);
RgbQuad quad(std::uint32_t rgb);

class SpyLibrary : public ImageLibrary {
public:
    ~SpyLibrary() override;

    PackedDib* readFileIntoDIB(const char* path) override;
    PackedDib* reduceDIB(PackedDib* dib, unsigned colours, int option) override;
    platform::Palette* createDIBPalette(const PackedDib* dib) override;
    void dibFree(PackedDib* dib) override;
    int lastError() override { return error; }
    void deletePalette(platform::Palette* palette) override;
    void setScreenSize(int width, int height) override { screenSize = { width, height }; }
    void setDisplayProfile(const std::vector<std::uint8_t>& icc) override { displayProfile = icc; }
    void setColourManagement(bool on) override { colourManagement = on; }
    void setSmoothReduction(bool on) override { smooth = on; }

    // The next reads answer these blocks in order; null (or none left) is a
    // failed read with `error` as its code.
    std::vector<PackedDib*> reads;
    int error = kImgLibUnsupported;
    // The reduction; by default a new 8-bit block of the same size with a
    // table of min(colours, 256) entries.
    std::function<PackedDib*(PackedDib*, unsigned)> reduce;
    // Called before a block is freed (to look at the viewer's state then).
    std::function<void(const PackedDib*)> beforeFree;

    // The screen size, screen profile, colour management and smoothing last
    // given; not logged.
    platform::Size screenSize;
    std::vector<std::uint8_t> displayProfile;
    bool colourManagement = true;
    bool smooth = false;
    std::vector<std::string> log;
    std::vector<unsigned> reduceCounts;
    std::vector<int> reduceOptions;
    std::vector<const PackedDib*> paletteSources;
    std::vector<const PackedDib*> freed;
    std::vector<const platform::Palette*> deletedPalettes;
    std::size_t liveBlocks() const { return blocks_.size(); }
    std::size_t livePalettes() const { return palettes_.size(); }

private:
    std::set<const PackedDib*> blocks_;
    std::set<const platform::Palette*> palettes_;
    std::size_t nextRead_ = 0;
};

} // namespace viewer_test
