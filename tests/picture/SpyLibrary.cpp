/*
 * Builds packed DIBs in memory and stands in for the picture library, recording every call and
 * tracking who still owes a free. A test queues blocks in reads; readFileIntoDIB hands them out in
 * order and enters them as live, and reduceDIB and createDIBPalette add what they make. dibFree
 * and deletePalette take entries out again, and whatever remains when the library is destroyed
 * fails the test.
 */
#include "tests/picture/SpyLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace viewer_test {

namespace {

constexpr std::size_t kHeaderBytes = 40;

std::size_t rowStride(int width, int bitCount)
{
    // Rows are padded to whole 32-bit words: 9 pixels of 8 bits are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes.
    return (std::size_t(std::max(width, 0)) * bitCount + 31) / 32 * 4;
}

std::uint8_t* rowOf(PackedDib* dib, int topDownRow)
{
    // Rows are stored bottom up: in a picture 3 high, the top row 0 is stored row 2.
    const int bottomUp = dib->header.biHeight - 1 - topDownRow;
    return dibPixels(dib) + std::size_t(bottomUp) * dibRowStride(dib);
}

} // namespace

RgbQuad quad(std::uint32_t rgb)
{
    // The members are in the order blue, green, red, reserved, so the lowest byte of 0xRRGGBB
    // comes first.
    return { std::uint8_t(rgb), std::uint8_t(rgb >> 8), std::uint8_t(rgb >> 16), 0 };
}

std::vector<RgbQuad> colourTable(std::size_t n)
{
    std::vector<RgbQuad> table;
    // The factor is odd, so the entries of a table do not repeat below 2^24: 0x000000, 0x010305,
    // 0x02060A and so on.
    for (std::size_t i = 0; i < n; ++i)
        table.push_back(quad(std::uint32_t(i * 0x010305u % 0x1000000u)));
    return table;
}

PackedDib* makeDib(int width, int height, int bitCount, const std::vector<RgbQuad>& table)
{
    const std::size_t rows = rowStride(width, bitCount) * std::size_t(std::max(height, 0));
    // Header, colour table and rows share one block: 9 x 3 at 8 bits with 4 colours takes 40 + 16
    // + 36 = 92 bytes.
    const std::size_t bytes = kHeaderBytes + 4 * table.size() + rows;
    // The block must come from the malloc family because dibFree releases it with std::free. The
    // zeroing matters too: makeIndexed ORs its pixels into the rows.
    auto* block = static_cast<std::uint8_t*>(std::calloc(1, bytes));
    auto* dib = reinterpret_cast<PackedDib*>(block);
    dib->header.biSize = kHeaderBytes;
    dib->header.biWidth = width;
    dib->header.biHeight = height;
    dib->header.biPlanes = 1;
    dib->header.biBitCount = std::uint16_t(bitCount);
    dib->header.biCompression = kBiRgb;
    dib->header.biSizeImage = std::uint32_t(rows);
    dib->header.biClrUsed = std::uint32_t(table.size());
    if (!table.empty())
        std::memcpy(block + kHeaderBytes, table.data(), 4 * table.size());
    return dib;
}

PackedDib* makeTrueColour(int width, int height, const std::vector<std::uint32_t>& topDownPixels)
{
    PackedDib* dib = makeDib(width, height, 32);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rowOf(dib, y);
        for (int x = 0; x < width; ++x) {
            // The vector must hold at least width * height colours; its size is not checked.
            const std::uint32_t rgb = topDownPixels[std::size_t(y) * width + x];
            std::uint8_t* pixel = row + std::size_t(4) * x;
            pixel[0] = std::uint8_t(rgb);
            pixel[1] = std::uint8_t(rgb >> 8);
            pixel[2] = std::uint8_t(rgb >> 16);
            pixel[3] = 0xFF;
        }
    }
    return dib;
}

PackedDib* makeIndexed(int width, int height, const std::vector<RgbQuad>& table,
    const std::vector<std::uint8_t>& topDownIndices, int bitCount)
{
    PackedDib* dib = makeDib(width, height, bitCount, table);
    const int perByte = 8 / bitCount;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rowOf(dib, y);
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
            // 0; at 8 bits the shift is always 0. An index too large for bitCount would spill into
            // its neighbour.
            const int shift = 8 - bitCount * (x % perByte + 1);
            row[x / perByte] |= std::uint8_t(topDownIndices[std::size_t(y) * width + x] << shift);
        }
    }
    return dib;
}

SpyLibrary::~SpyLibrary()
{
    // Blocks still queued were never handed out, so they belong to the library and are not counted
    // as leaks.
    for (std::size_t i = nextRead_; i < reads.size(); ++i)
        std::free(reads[i]);
    EXPECT_TRUE(blocks_.empty()) << "blocks never freed: " << blocks_.size();
    EXPECT_TRUE(palettes_.empty()) << "palettes never deleted: " << palettes_.size();
}

PackedDib* SpyLibrary::readFileIntoDIB(const char*)
{
    log.push_back("read");
    // An exhausted queue and a null entry in it both look like a failed read to the caller.
    PackedDib* dib = nextRead_ < reads.size() ? reads[nextRead_++] : nullptr;
    if (dib)
        blocks_.insert(dib);
    return dib;
}

PackedDib* SpyLibrary::reduceDIB(PackedDib* dib, unsigned colours, int option)
{
    log.push_back("reduce " + std::to_string(colours));
    reduceCounts.push_back(colours);
    reduceOptions.push_back(option);
    EXPECT_TRUE(blocks_.count(dib)) << "reduced a block that is not live";
    // The source stays live, so the caller has to free both blocks. A test can set reduce to
    // return null and make the reduction fail.
    PackedDib* result = reduce
        ? reduce(dib, colours)
        : makeDib(dib->header.biWidth, dib->header.biHeight, 8, colourTable(std::min(colours, 256u)));
    if (result)
        blocks_.insert(result);
    return result;
}

platform::Palette* SpyLibrary::createDIBPalette(const PackedDib* dib)
{
    log.push_back("palette");
    paletteSources.push_back(dib);
    EXPECT_TRUE(blocks_.count(dib)) << "palette made from a block that is not live";
    // Without a colour table there is no palette, and nothing is registered that would have to be
    // deleted.
    if (dib->header.biClrUsed == 0)
        return nullptr;
    auto* palette = new platform::Palette;
    const RgbQuad* table = dibColourTable(dib);
    for (std::uint32_t i = 0; i < dib->header.biClrUsed; ++i)
        palette->entries.push_back(
            std::uint32_t(table[i].rgbRed) << 16 | table[i].rgbGreen << 8 | table[i].rgbBlue);
    palettes_.insert(palette);
    return palette;
}

void SpyLibrary::dibFree(PackedDib* dib)
{
    if (!dib)
        return;
    log.push_back("free");
    // The hook runs while the block can still be read, so a test can inspect the state at the
    // moment of the free.
    if (beforeFree)
        beforeFree(dib);
    // A failed ASSERT returns from the function, so a block that is not live is reported but not
    // passed to std::free.
    ASSERT_TRUE(blocks_.erase(dib)) << "freed a block that is not live";
    freed.push_back(dib);
    std::free(dib);
}

void SpyLibrary::deletePalette(platform::Palette* palette)
{
    log.push_back("delete palette");
    // Unlike dibFree, null is not let through here: it was never registered, so it fails the test.
    ASSERT_TRUE(palettes_.erase(palette)) << "deleted a palette that is not live";
    deletedPalettes.push_back(palette);
    delete palette;
}

} // namespace viewer_test
