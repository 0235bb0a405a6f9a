// PNG rows decoded on two threads: every block, whole and fitted, is byte
// for byte the block of the one-thread decode through libspng, and every
// damaged or oddly cut file gets the same verdict.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <zlib.h>

#include "DibTestSupport.h"
#include "PictureFixtures.h"
#include "imglib/PictureFile.h"
#include "imglib/PictureSource.h"
#include "imglib/PngReader.h"
#include "imglib/RowSink.h"

namespace {

using namespace imglib_test;
namespace fs = std::filesystem;

constexpr int kEveryFilter = 5; // each row the next filter type in turn
constexpr std::uint64_t kAlways = 0;
constexpr std::uint64_t kNever = UINT64_MAX;

// A picture of 8-bit RGB or RGBA as the pipeline takes it, filtered as
// asked, its zlib stream cut into IDAT chunks of `chunkBytes`.
struct Plan {
    int width = 40;
    int height = 90;
    bool alpha = false;
    int filter = kEveryFilter;
    std::size_t chunkBytes = 1000;
    bool interlaced = false;
};

int predict(int filter, int left, int up, int upLeft)
{
    switch (filter) {
    case 1:
        return left;
    case 2:
        return up;
    case 3:
        return (left + up) / 2;
    case 4: {
        const int fromLeft = std::abs(up - upLeft);
        const int fromUp = std::abs(left - upLeft);
        const int fromUpLeft = std::abs(left + up - 2 * upLeft);
        if (fromLeft <= fromUp && fromLeft <= fromUpLeft)
            return left;
        return fromUp <= fromUpLeft ? up : upLeft;
    }
    default:
        return 0;
    }
}

// Noise over gradients, so that no predictor is right by chance.
Bytes rawRows(const Plan& plan)
{
    const int channels = plan.alpha ? 4 : 3;
    Bytes raw;
    unsigned noise = 12345;
    for (int y = 0; y < plan.height; ++y)
        for (int x = 0; x < plan.width; ++x)
            for (int c = 0; c < channels; ++c) {
                noise = noise * 1103515245u + 12345u;
                raw.push_back(std::uint8_t(x * (c + 3) + y * (5 - c) + int(noise >> 28)));
            }
    return raw;
}

// The rows of `raw` (`width` pixels of `pixel` bytes a row) filtered, each
// with its filter-type byte; the row above the first is zero.
void appendFiltered(Bytes& out, const Bytes& raw, std::size_t width, std::size_t pixel, int filterChoice)
{
    const std::size_t rowBytes = width * pixel;
    for (std::size_t y = 0; rowBytes > 0 && y < raw.size() / rowBytes; ++y) {
        const int filter = filterChoice == kEveryFilter ? int(y % 5) : filterChoice;
        out.push_back(std::uint8_t(filter));
        const std::uint8_t* row = raw.data() + rowBytes * y;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= pixel ? row[i - pixel] : 0;
            const int up = y > 0 ? row[i - rowBytes] : 0;
            const int upLeft = y > 0 && i >= pixel ? row[i - rowBytes - pixel] : 0;
            out.push_back(std::uint8_t(row[i] - predict(filter, left, up, upLeft)));
        }
    }
}

// The picture's data before it is deflated: its rows, or its seven Adam7
// passes one after another, filtered.
Bytes filteredRows(const Plan& plan)
{
    const std::size_t pixel = plan.alpha ? 4 : 3;
    const Bytes raw = rawRows(plan);
    Bytes out;
    if (!plan.interlaced) {
        appendFiltered(out, raw, std::size_t(plan.width), pixel, plan.filter);
        return out;
    }
    const int firstColumn[] = { 0, 4, 0, 2, 0, 1, 0 }, columnStep[] = { 8, 8, 4, 4, 2, 2, 1 };
    const int firstRow[] = { 0, 0, 4, 0, 2, 0, 1 }, rowStep[] = { 8, 8, 8, 4, 4, 2, 2 };
    for (int pass = 0; pass < 7; ++pass) {
        Bytes passRaw;
        std::size_t passWidth = 0;
        for (int y = firstRow[pass]; y < plan.height; y += rowStep[pass]) {
            passWidth = 0;
            for (int x = firstColumn[pass]; x < plan.width; x += columnStep[pass], ++passWidth) {
                const auto at = raw.begin()
                    + std::ptrdiff_t((std::size_t(y) * std::size_t(plan.width) + std::size_t(x)) * pixel);
                passRaw.insert(passRaw.end(), at, at + std::ptrdiff_t(pixel));
            }
        }
        appendFiltered(out, passRaw, passWidth, pixel, plan.filter);
    }
    return out;
}

Bytes deflated(const Bytes& data)
{
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

void putBe32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

// The signature and header of the plan's picture.
Bytes pngHead(const Plan& plan)
{
    Bytes out = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    Bytes header;
    putBe32(header, std::uint32_t(plan.width));
    putBe32(header, std::uint32_t(plan.height));
    header.insert(header.end(), { 8, std::uint8_t(plan.alpha ? 6 : 2), 0, 0, std::uint8_t(plan.interlaced) });
    appendPngChunk(out, "IHDR", header);
    return out;
}

// `stream` in IDAT chunks of `chunkBytes`.
void appendDataChunks(Bytes& out, const Bytes& stream, std::size_t chunkBytes)
{
    for (std::size_t at = 0; at < stream.size(); at += chunkBytes)
        appendPngChunk(out, "IDAT",
            Bytes(stream.begin() + std::ptrdiff_t(at),
                stream.begin() + std::ptrdiff_t(std::min(stream.size(), at + chunkBytes))));
}

// The whole file of the plan: head, data chunks, IEND.
Bytes planned(const Plan& plan)
{
    Bytes out = pngHead(plan);
    appendDataChunks(out, deflated(filteredRows(plan)), plan.chunkBytes);
    appendPngChunk(out, "IEND", {});
    return out;
}

struct Decoded {
    int error = kImgLibNoError;
    bool pipelined = false;
    Bytes block; // the block's header, colour table and rows
};

Decoded decode(const fs::path& path, std::uint64_t pipelineFrom, imglib::PixelSize box)
{
    Decoded decoded;
    imglib::PictureFile file;
    decoded.error = file.open(path.c_str());
    if (decoded.error != kImgLibNoError)
        return decoded;
    imglib::PictureSource source(file, path.c_str());
    imglib::RowSink sink(box);
    decoded.error = imglib::readPngPipelinedFrom(source, sink, pipelineFrom, &decoded.pipelined);
    imglib::DibPtr dib;
    if (decoded.error == kImgLibNoError)
        decoded.error = sink.finish(dib);
    if (dib) {
        const BitmapInfoHeader& header = dib->header;
        const std::size_t bytes = header.biSize + header.biClrUsed * 4 + header.biSizeImage;
        const auto* start = reinterpret_cast<const std::uint8_t*>(dib.get());
        decoded.block.assign(start, start + bytes);
    }
    return decoded;
}

const imglib::PixelSize kWhole {};
// Smaller than every picture here, so fitted reads sample their rows.
const imglib::PixelSize kSmallScreen { 7, 5 };

// Decodes the file on one thread and in the pipeline, whole and fitted, and
// checks the two agree. Returns whether the pipeline took the rows.
bool expectSameAsOneThread(const fs::path& path, const std::string& what)
{
    bool pipelined = false;
    for (const imglib::PixelSize& box : { kWhole, kSmallScreen }) {
        const Decoded one = decode(path, kNever, box);
        const Decoded two = decode(path, kAlways, box);
        EXPECT_FALSE(one.pipelined) << what;
        EXPECT_EQ(two.error, one.error) << what << (box.width > 0 ? " fitted" : " whole");
        EXPECT_TRUE(two.block == one.block) << what << (box.width > 0 ? " fitted" : " whole");
        pipelined = two.pipelined;
    }
    return pipelined;
}

class PngPipeline : public testing::Test {
protected:
    void SetUp() override
    {
        if (std::thread::hardware_concurrency() < 2)
            GTEST_SKIP() << "the pipeline needs two cores";
    }
    ScratchDir dir_;
};

TEST_F(PngPipeline, EveryFilterAndSizeGivesTheOneThreadBlock)
{
    struct SizeCase {
        const char* name;
        Plan plan;
    };
    const SizeCase cases[] = {
        { "one pixel", { 1, 1 } },
        { "one column", { 1, 70 } },
        { "one row", { 70, 1 } },
        { "odd width rgba", { 3, 33, true } },
        { "none", { 40, 40, false, 0 } },
        { "sub", { 40, 40, false, 1 } },
        { "up", { 40, 40, false, 2 } },
        { "average", { 40, 40, false, 3 } },
        { "paeth", { 40, 40, false, 4 } },
        { "paeth rgba", { 40, 40, true, 4 } },
        { "average rgba", { 40, 40, true, 3 } },
        // Batches of many rows, round the ring of batches several times.
        { "tall", { 64, 6000, false, kEveryFilter, 1 << 16 } },
        // Rows of several kilobytes, a few to a batch.
        { "wide rgba", { 5000, 80, true, kEveryFilter, 1 << 16 } },
        // The data in chunks of one byte.
        { "tiny chunks", { 20, 20, false, kEveryFilter, 1 } },
        // Passes of every size down to none, and of many batches.
        { "interlaced 1x1", { 1, 1, false, kEveryFilter, 1000, true } },
        { "interlaced 3x2", { 3, 2, false, kEveryFilter, 1000, true } },
        { "interlaced 9x11 rgba", { 9, 11, true, kEveryFilter, 1000, true } },
        { "interlaced paeth", { 40, 40, false, 4, 1000, true } },
        { "interlaced wide", { 5000, 80, false, kEveryFilter, 1 << 16, true } },
    };
    for (const SizeCase& size : cases)
        EXPECT_TRUE(
            expectSameAsOneThread(dir_.write(std::string(size.name) + ".png", planned(size.plan)), size.name))
            << size.name;
}

// From the pipeline's size on, the library's own reads take it; below, they
// do not; either way the block is the one-thread block.
TEST_F(PngPipeline, TakesPicturesFromItsSizeOn)
{
    const int width = 1 << 10;
    const int height = int(imglib::kPngPipelinePixels / width);
    for (const auto& [rows, taken] : { std::pair { height - 1, false }, std::pair { height, true } }) {
        const fs::path path = dir_.write(
            "threshold.png", planned({ width, rows, false, kEveryFilter, std::size_t(1) << 16 }));
        for (const imglib::PixelSize& box : { kWhole, kSmallScreen }) {
            const Decoded one = decode(path, kNever, box);
            const Decoded library = decode(path, imglib::kPngPipelinePixels, box);
            EXPECT_EQ(library.pipelined, taken) << rows;
            EXPECT_EQ(library.error, kImgLibNoError) << rows;
            EXPECT_TRUE(library.block == one.block) << rows;
        }
    }
}

TEST_F(PngPipeline, PngSuiteGivesTheOneThreadBlocksAndVerdicts)
{
    SKIP_WITHOUT_CORPUS();
    bool anyPipelined = false;
    for (const fs::path& file : filesIn(corpusDir() / "pngsuite", ".png"))
        anyPipelined |= expectSameAsOneThread(file, file.filename().string());
    EXPECT_TRUE(anyPipelined) << "no picture of the suite went through the pipeline";
}

// The file cut at every few bytes and at each chunk's edges, and one byte
// changed at every few bytes: lengths, types, CRCs and the zlib stream.
TEST_F(PngPipeline, CutOrDamagedFilesGetTheOneThreadVerdict)
{
    const Bytes png = planned({ 24, 30, false, kEveryFilter, 300 });
    for (std::size_t length = 0; length < png.size(); length += 11)
        expectSameAsOneThread(dir_.write("cut.png", Bytes(png.begin(), png.begin() + std::ptrdiff_t(length))),
            "cut at " + std::to_string(length));
    for (std::size_t at = 8; at < png.size(); at += 7) {
        Bytes damaged = png;
        damaged[at] ^= 0x21;
        expectSameAsOneThread(dir_.write("damaged.png", damaged), "byte changed at " + std::to_string(at));
    }
}

// What may come around and after the picture's data: each read as libspng
// reads it, and the verdicts that matter pinned.
TEST_F(PngPipeline, ChunksAroundTheDataGetTheOneThreadVerdict)
{
    const Plan plan { 30, 20 };
    const Bytes stream = deflated(filteredRows(plan));
    const Bytes head = pngHead(plan);
    auto file = [&](const Bytes& data, const std::function<void(Bytes&)>& after) {
        Bytes out = head;
        appendDataChunks(out, data, 200);
        after(out);
        return out;
    };
    auto end = [](Bytes& out) { appendPngChunk(out, "IEND", {}); };
    Bytes withJunk = stream;
    withJunk.insert(withJunk.end(), 50, 0xAB);
    const Bytes rows = filteredRows(plan);
    const Bytes shortOfTheEnd(rows.begin(), rows.end() - 10);
    Bytes filterSix = rows;
    filterSix[std::size_t(plan.width) * 3 + 1] = 6;
    struct AroundCase {
        const char* name;
        Bytes png;
        int verdict;
    };
    const AroundCase cases[] = {
        { "plain", file(stream, end), kImgLibNoError },
        { "junk after the stream", file(withJunk, end), kImgLibNoError },
        { "an extra data chunk",
            file(stream,
                [&](Bytes& out) {
                    appendPngChunk(out, "IDAT", { 1, 2, 3 });
                    end(out);
                }),
            kImgLibNoError },
        { "empty data chunks",
            file(stream,
                [&](Bytes& out) {
                    appendPngChunk(out, "IDAT", {});
                    end(out);
                }),
            kImgLibNoError },
        { "text after the data",
            file(stream,
                [&](Bytes& out) {
                    appendPngChunk(out, "tEXt", { 'a', 0, 'b' });
                    end(out);
                }),
            kImgLibNoError },
        // A colour chunk too late to apply is passed over.
        { "gamma after the data",
            file(stream,
                [&](Bytes& out) {
                    appendPngChunk(out, "gAMA", { 0, 0, 0xB1, 0x8F });
                    end(out);
                }),
            kImgLibNoError },
        { "data after text",
            file(stream,
                [&](Bytes& out) {
                    appendPngChunk(out, "tEXt", { 'a', 0, 'b' });
                    appendPngChunk(out, "IDAT", { 1 });
                    end(out);
                }),
            kImgLibUnsupported },
        { "an unknown critical chunk",
            file(stream,
                [&](Bytes& out) {
                    appendPngChunk(out, "ABCD", { 1 });
                    end(out);
                }),
            kImgLibUnsupported },
        { "no end", file(stream, [](Bytes&) {}), kImgLibUnsupported },
        { "an end with a body", file(stream, [](Bytes& out) { appendPngChunk(out, "IEND", { 0 }); }),
            kImgLibUnsupported },
        { "bytes after the end",
            file(stream,
                [&](Bytes& out) {
                    end(out);
                    out.insert(out.end(), 9, 0x55);
                }),
            kImgLibNoError },
        { "the stream short of the last row", file(deflated(shortOfTheEnd), end), kImgLibUnsupported },
        { "filter type 6", file(deflated(filterSix), end), kImgLibUnsupported },
    };
    for (const AroundCase& around : cases) {
        const fs::path path = dir_.write("around.png", around.png);
        EXPECT_TRUE(expectSameAsOneThread(path, around.name)) << around.name;
        EXPECT_EQ(decode(path, kAlways, kWhole).error, around.verdict) << around.name;
    }
}

} // namespace
