// Feeds arbitrary bytes to the entropy index of JPEGs without restart
// markers and cuts what it indexes into strips. Beyond the sanitizers it
// checks the index (a start for every row of MCUs, in order, within the
// data; strips may begin at the first row), that the walk shared among
// threads (on chunks of 64 bytes) finds the same row starts or gives up,
// and, for a small picture that
// TurboJPEG decodes cleanly in one pass, that every strip's own JPEG decodes
// to the rows it keeps bit for bit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <turbojpeg.h>

#include "imglib/JpegEntropyIndex.h"
#include "imglib/JpegIndexedStrip.h"
#include "imglib/JpegParallelIndex.h"

namespace {

// The walk shared among threads is tried on chunks this small.
constexpr std::size_t kChunkBytes = 64;
// Pictures up to this many pixels are decoded to check the strips.
constexpr long kMaxCheckedPixels = 1L << 18;
constexpr int kBytesPerPixel = 4;

void checkIndex(const imglib::JpegEntropyIndex& index)
{
    if (index.rowStarts.size() != std::size_t(index.mcuRows) + 1 || index.rows.empty() || index.rows[0] != 0)
        std::abort();
    for (std::size_t row = 1; row < index.rowStarts.size(); ++row)
        if (index.rowStarts[row].bitsBefore < index.rowStarts[row - 1].bitsBefore
            || index.rowStarts[row].offset > index.dataEnd)
            std::abort();
}

// The picture of `jpeg` decoded in one pass; empty unless it decodes
// without a warning.
std::vector<std::uint8_t> decodedCleanly(
    tjhandle handle, const std::vector<std::uint8_t>& jpeg, int& width, int& height)
{
    int subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace)
            != 0
        || long(width) * height > kMaxCheckedPixels)
        return {};
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * kBytesPerPixel);
    if (tjDecompress2(handle, jpeg.data(), jpeg.size(), pixels.data(), width, 0, height, TJPF_BGRX, 0) != 0)
        return {};
    return pixels;
}

// Shared among threads, the walk finds the serial walk's row starts, or
// gives up.
void checkSharedWalk(const std::uint8_t* data, std::size_t size, const imglib::JpegEntropyIndex& serial)
{
    imglib::JpegEntropyIndex shared = serial;
    shared.rowStarts.clear();
    if (!imglib::walkInParallel(data, size, shared, 4, kChunkBytes))
        return;
    for (std::size_t row = 0; row < serial.rowStarts.size(); ++row) {
        const auto &mine = shared.rowStarts[row], &theirs = serial.rowStarts[row];
        if (mine.offset != theirs.offset || mine.bit != theirs.bit || mine.bitsBefore != theirs.bitsBefore
            || mine.firstDc != theirs.firstDc)
            std::abort();
    }
}

void checkStrips(const std::uint8_t* data, std::size_t size, const imglib::JpegEntropyIndex& index)
{
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0;
    const std::vector<std::uint8_t> whole
        = decodedCleanly(handle, std::vector<std::uint8_t>(data, data + size), width, height);
    for (const imglib::JpegStrip& strip : imglib::cutJpegStrips(index, 3)) {
        const std::vector<std::uint8_t> jpeg = imglib::jpegOfIndexedStrip(data, index, strip);
        if (whole.empty())
            continue;
        int stripWidth = 0, stripHeight = 0;
        const std::vector<std::uint8_t> rows = decodedCleanly(handle, jpeg, stripWidth, stripHeight);
        const std::size_t rowBytes = std::size_t(width) * kBytesPerPixel;
        const std::size_t top = std::size_t(strip.decodeFirst) * index.mcuHeight;
        if (rows.empty() || stripWidth != width
            || std::memcmp(rows.data() + (strip.keepFirst - top) * rowBytes,
                   whole.data() + strip.keepFirst * rowBytes, (strip.keepEnd - strip.keepFirst) * rowBytes)
                != 0)
            std::abort();
    }
    tjDestroy(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> jpeg(data, data + size);
    const auto index = imglib::indexJpegEntropy(jpeg.data(), jpeg.size());
    if (!index)
        return 0;
    checkIndex(*index);
    checkSharedWalk(jpeg.data(), jpeg.size(), *index);
    checkStrips(jpeg.data(), jpeg.size(), *index);
    return 0;
}
