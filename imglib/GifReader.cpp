#include "imglib/GifReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

namespace imglib {

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr int kGraphicsControlBytes = 4;
constexpr GifByteType kHasTransparentColour = 0x01;

// Qt's GIF reader disbelieves a logical screen more than ten times the size of
// the first frame's side (and above this) and takes the frame's extent then.
constexpr std::int64_t kBelievedScreenSide = 16384;
constexpr std::int64_t kScreenDisbelief = 10;

// The side of the canvas Qt's reader makes from a side of the logical screen
// and the first frame's offset and extent along it.
std::int64_t canvasSide(std::int64_t screen, std::int64_t offset, std::int64_t frame)
{
    if (screen / kScreenDisbelief > std::max(frame, kBelievedScreenSide))
        screen = 0;
    return screen > 0 ? screen : offset + frame;
}

// The file as giflib reads it, a few bytes at a time.
int readBytes(GifFileType* gif, GifByteType* into, int length)
{
    const long long got
        = static_cast<PictureFile*>(gif->UserData)->read(into, std::size_t(std::max(length, 0)));
    return got < 0 ? 0 : int(got);
}

struct GifClose {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using GifHandle = std::unique_ptr<GifFileType, GifClose>;

std::uint32_t opaque(const GifColorType& colour)
{
    return kBlack | std::uint32_t(colour.Red) << 16 | std::uint32_t(colour.Green) << 8 | colour.Blue;
}

// Reads up to the first frame's descriptor; the frame's transparent colour,
// or -1, in `transparent`. False when the file ends or fails first.
bool findFirstFrame(GifFileType* gif, int& transparent)
{
    transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) != GIF_OK)
            return false;
        if (record == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc(gif) == GIF_OK;
        if (record != EXTENSION_RECORD_TYPE)
            return false;
        int code = 0;
        GifByteType* extension = nullptr;
        if (DGifGetExtension(gif, &code, &extension) != GIF_OK)
            return false;
        if (code == GRAPHICS_EXT_FUNC_CODE && extension != nullptr && extension[0] >= kGraphicsControlBytes)
            transparent = (extension[1] & kHasTransparentColour) != 0 ? extension[4] : -1;
        while (extension != nullptr)
            if (DGifGetExtensionNext(gif, &extension) != GIF_OK)
                return false;
    }
}

// The row of the frame that the i-th row of its data holds.
int frameRow(int i, int height, bool interlaced)
{
    if (!interlaced)
        return i;
    // Rows 0, 8, 16, ...; then 4, 12, ...; then 2, 6, ...; then 1, 3, ...
    const int passes[4][2] = { { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } };
    for (const auto& [first, step] : passes) {
        const int rows = first < height ? (height - first + step - 1) / step : 0;
        if (i < rows)
            return first + i * step;
        i -= rows;
    }
    return height;
}

} // namespace

bool recognisesGif(PictureSource& source)
{
    return source.holdsAt(0, "GIF87a", 6) || source.holdsAt(0, "GIF89a", 6);
}

int readGif(PictureSource& source, RowSink& sink)
{
    int error = 0;
    const GifHandle gif(DGifOpen(&source.file(), readBytes, &error));
    int transparent = -1;
    if (!gif || !findFirstFrame(gif.get(), transparent))
        return kImgLibUnsupported;
    const GifImageDesc& frame = gif->Image;
    const std::int64_t width = canvasSide(gif->SWidth, frame.Left, frame.Width);
    const std::int64_t height = canvasSide(gif->SHeight, frame.Top, frame.Height);
    if (const int sizeError = sink.begin({ width, height, PixelLayout::bgrx }); sizeError != kImgLibNoError)
        return sizeError;
    const ColorMapObject* globalMap = gif->SColorMap;
    const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : globalMap;
    std::uint32_t background = kBlack;
    if (transparent < 0 && globalMap != nullptr && gif->SBackGroundColor < globalMap->ColorCount)
        background = opaque(globalMap->Colors[gif->SBackGroundColor]);
    // Each index's colour; indices past the table show black.
    std::uint32_t colours[256];
    std::fill(std::begin(colours), std::end(colours), kBlack);
    for (int i = 0; map != nullptr && i < std::min(map->ColorCount, 256); ++i)
        colours[i] = opaque(map->Colors[i]);
    if (transparent >= 0)
        colours[transparent] = kBlack;
    // Every canvas row is handed once: the frame's rows as they are decoded,
    // with the background beside them, and afterwards the background in the
    // rows the frame did not reach.
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    std::vector<bool> written(std::size_t(height), false);
    std::vector<GifPixelType> line(std::size_t(std::max(frame.Width, 1)));
    const std::int64_t left = std::min<std::int64_t>(frame.Left, width);
    const std::int64_t visible = std::min<std::int64_t>(width - left, frame.Width);
    for (int i = 0; i < frame.Height; ++i) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) != GIF_OK)
            break; // the data ends early: what was decoded stays
        const std::int64_t y = frame.Top + frameRow(i, frame.Height, frame.Interlace);
        if (y >= height) {
            if (!frame.Interlace)
                break;
            continue;
        }
        std::fill(row.begin(), row.begin() + left, background);
        for (std::int64_t x = 0; x < visible; ++x)
            row[std::size_t(left + x)] = colours[line[std::size_t(x)]];
        std::fill(row.begin() + left + visible, row.end(), background);
        sink.putRow(y, reinterpret_cast<std::uint8_t*>(row.data()));
        written[std::size_t(y)] = true;
    }
    std::fill(row.begin(), row.end(), background);
    for (std::int64_t y = 0; y < height; ++y)
        if (!written[std::size_t(y)])
            sink.putRow(y, reinterpret_cast<std::uint8_t*>(row.data()));
    return kImgLibNoError;
}

} // namespace imglib
