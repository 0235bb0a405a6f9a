// The canvas of a HEIF file's composed primary picture, read from boxes made
// here byte by byte: grids and overlays, in the 'idat' box or elsewhere in
// the file, with 16- and 32-bit sizes, and descriptors that cannot be read.

#include "imglib/HeifCanvas.h"

#include <gtest/gtest.h>

#include <string>

#include "PictureFixtures.h"

namespace {

using imglib_test::Bytes;

void put(Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

void put(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

Bytes box(const std::string& type, const Bytes& body, int version = -1)
{
    Bytes out;
    put(out, body.size() + 8 + (version >= 0 ? 4 : 0), 4);
    put(out, type);
    if (version >= 0)
        put(out, std::uint64_t(version) << 24, 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A grid descriptor: version, flags, one row and one column, then the size.
Bytes gridDescriptor(std::uint32_t width, std::uint32_t height, bool large)
{
    Bytes out { 0, std::uint8_t(large ? 1 : 0), 0, 0 };
    put(out, width, large ? 4 : 2);
    put(out, height, large ? 4 : 2);
    return out;
}

Bytes overlayDescriptor(std::uint32_t width, std::uint32_t height)
{
    Bytes out { 0, 0 };
    put(out, 0, 8); // fill colour
    put(out, width, 2);
    put(out, height, 2);
    put(out, 0, 4); // the one layer's offset
    return out;
}

// A file whose primary item 1 is of `type`, its data `extentLength` bytes at
// `extentOffset` (method 1: in 'idat', which holds `idat`; method 0: in the
// file), followed by `tail`.
Bytes heifFile(const std::string& type, unsigned method, std::uint32_t extentOffset,
    std::uint32_t extentLength, const Bytes& idat, const Bytes& tail = {})
{
    Bytes infe;
    put(infe, 1, 2);
    put(infe, 0, 2);
    put(infe, type);
    infe.push_back(0);
    Bytes iinf;
    put(iinf, 1, 2);
    Bytes iloc { 0x44, 0x00 };
    put(iloc, 1, 2); // items
    put(iloc, 1, 2); // item ID
    put(iloc, method, 2);
    put(iloc, 0, 2); // data reference
    put(iloc, 1, 2); // extents
    put(iloc, extentOffset, 4);
    put(iloc, extentLength, 4);
    Bytes pitm;
    put(pitm, 1, 2);
    const Bytes meta = box("meta",
        join({ box("hdlr", Bytes(21, 0), 0), box("pitm", pitm, 0),
            box("iinf", join({ iinf, box("infe", infe, 2) }), 0), box("iloc", iloc, 1), box("idat", idat) }),
        0);
    Bytes ftyp;
    put(ftyp, "heic");
    put(ftyp, 0, 4);
    put(ftyp, "mif1heic");
    return join({ box("ftyp", ftyp), meta, tail });
}

TEST(HeifCanvas, ComposedPicturesGiveTheirDescriptorsSize)
{
    const Bytes grid = gridDescriptor(300, 200, false);
    const Bytes gridFile = heifFile("grid", 1, 0, std::uint32_t(grid.size()), grid);
    const auto inIdat = imglib::heifCanvasSize(gridFile.data(), gridFile.size());
    ASSERT_TRUE(inIdat);
    EXPECT_EQ(inIdat->width, 300u);
    EXPECT_EQ(inIdat->height, 200u);

    const Bytes overlay = overlayDescriptor(500, 400);
    const Bytes overlayFile = heifFile("iovl", 1, 0, std::uint32_t(overlay.size()), overlay);
    const auto layered = imglib::heifCanvasSize(overlayFile.data(), overlayFile.size());
    ASSERT_TRUE(layered);
    EXPECT_EQ(layered->width, 500u);
    EXPECT_EQ(layered->height, 400u);

    // A descriptor with 32-bit sizes in the file's own data, at an offset
    // found only once the file before it is laid out.
    const Bytes large = gridDescriptor(70000, 3, true);
    const std::size_t before = heifFile("grid", 0, 0, std::uint32_t(large.size()), {}).size();
    const Bytes mdat = box("mdat", large);
    const Bytes inFile
        = heifFile("grid", 0, std::uint32_t(before + 8), std::uint32_t(large.size()), {}, mdat);
    const auto wide = imglib::heifCanvasSize(inFile.data(), inFile.size());
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width, 70000u);
    EXPECT_EQ(wide->height, 3u);
}

TEST(HeifCanvas, OtherPicturesHaveNoCanvasAndUnreadableDescriptorsAnEmptyOne)
{
    const Bytes coded = heifFile("hvc1", 1, 0, 4, Bytes(4, 0));
    EXPECT_FALSE(imglib::heifCanvasSize(coded.data(), coded.size()));

    const Bytes grid = gridDescriptor(300, 200, false);
    for (const Bytes& file : { heifFile("grid", 1, 100, std::uint32_t(grid.size()), grid),
             heifFile("grid", 0, 1u << 30, std::uint32_t(grid.size()), grid),
             heifFile("grid", 1, 0, 3, Bytes(grid.begin(), grid.begin() + 3)) }) {
        const auto canvas = imglib::heifCanvasSize(file.data(), file.size());
        ASSERT_TRUE(canvas);
        EXPECT_EQ(canvas->width, 0u);
        EXPECT_EQ(canvas->height, 0u);
    }
    // Cut anywhere, each prefix in a buffer of its own so the sanitizers
    // see any read past it, the file is read within its bytes.
    const Bytes whole = heifFile("grid", 1, 0, std::uint32_t(grid.size()), grid);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
        const auto canvas = imglib::heifCanvasSize(cut.data(), cut.size());
        EXPECT_TRUE(!canvas || canvas->width == 0 || canvas->width == 300) << size;
    }
}

} // namespace
