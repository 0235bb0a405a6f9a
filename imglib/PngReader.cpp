#include "imglib/PngReader.h"

#include <QRgb>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <spng.h>

#include "imglib/PictureHeader.h"
#include "imglib/PngChunks.h"
#include "imglib/PngDataStream.h"
#include "imglib/PngRowPipeline.h"

namespace imglib {

namespace {

constexpr std::uint8_t kSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
constexpr std::size_t kReadAheadBytes = std::size_t(64) << 10;
// A chunk's length and type.
constexpr std::size_t kChunkHeaderBytes = 8;
// Wider rows go through libspng, so that the pipeline's ring stays small.
constexpr std::uint32_t kWidestPipelinedRow = 1u << 16;

// Where each Adam7 pass puts its pixels along a row.
constexpr std::array<std::uint32_t, 7> kPassFirstColumn = { 0, 4, 0, 2, 0, 1, 0 };
constexpr std::array<std::uint32_t, 7> kPassColumnStep = { 8, 8, 4, 4, 2, 2, 1 };

// libspng's input: the file, read ahead in large pieces.
class Input {
public:
    explicit Input(PictureFile& file)
        : file_(file)
        , buffer_(new std::uint8_t[kReadAheadBytes])
    { }

    static int read(spng_ctx*, void* user, void* dest, std::size_t length)
    {
        return static_cast<Input*>(user)->fill(static_cast<std::uint8_t*>(dest), length);
    }

    // How many bytes of the file libspng has taken.
    std::size_t taken() const { return taken_; }

private:
    int fill(std::uint8_t* dest, std::size_t length)
    {
        while (length > 0) {
            if (begin_ == end_) {
                const long long got = file_.read(buffer_.get(), kReadAheadBytes);
                if (got < 0)
                    return SPNG_IO_ERROR;
                if (got == 0)
                    return SPNG_IO_EOF;
                begin_ = 0;
                end_ = std::size_t(got);
            }
            const std::size_t taken = std::min(length, end_ - begin_);
            std::memcpy(dest, buffer_.get() + begin_, taken);
            begin_ += taken;
            taken_ += taken;
            dest += taken;
            length -= taken;
        }
        return 0;
    }

    PictureFile& file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t taken_ = 0;
};

// How a picture's samples come from libspng and go into the block.
enum class Layout {
    indexed, // palette indices, or grey levels through a grey table; packed as stored
    grey8, // 8-bit grey as stored, into 32-bit pixels
    grey16, // 16-bit grey as stored, into 32-bit pixels
    rgb8, // 8-bit RGB as stored
    rgba8, // anything else of up to 8 bits, converted by libspng, transparency applied
    rgba16, // anything else of 16 bits, converted by libspng, transparency applied
};

constexpr std::uint8_t kGrey = 0;
constexpr std::uint8_t kRgb = 2;
constexpr std::uint8_t kPalette = 3;

// As Qt's reader treats each kind, so that a PNG looks the same whichever
// library decodes it.
Layout layoutFor(const spng_ihdr& header, bool transparentColour)
{
    if (header.color_type == kPalette)
        return Layout::indexed;
    if (header.color_type == kGrey && header.bit_depth < 8)
        return Layout::indexed;
    if (header.color_type == kGrey && header.bit_depth == 8)
        return transparentColour ? Layout::indexed : Layout::grey8;
    if (header.color_type == kGrey && !transparentColour)
        return Layout::grey16;
    if (header.color_type == kRgb && header.bit_depth == 8 && !transparentColour)
        return Layout::rgb8;
    return header.bit_depth == 16 ? Layout::rgba16 : Layout::rgba8;
}

int formatFor(Layout layout)
{
    switch (layout) {
    case Layout::rgba8:
        return SPNG_FMT_RGBA8;
    case Layout::rgba16:
        return SPNG_FMT_RGBA16;
    default:
        return SPNG_FMT_PNG;
    }
}

RgbQuad tableEntry(QRgb colour)
{
    const QRgb shown = qPremultiply(colour);
    return { std::uint8_t(qBlue(shown)), std::uint8_t(qGreen(shown)), std::uint8_t(qRed(shown)), 0 };
}

// The colour table of an indexed picture: the palette with its alpha, or grey
// levels from black to white with the transparent grey, if any, made black.
std::vector<RgbQuad> colourTable(spng_ctx* context, const spng_ihdr& header)
{
    std::vector<RgbQuad> table;
    spng_trns transparency {};
    const bool hasTransparency = spng_get_trns(context, &transparency) == 0;
    if (header.color_type == kPalette) {
        spng_plte palette {};
        if (spng_get_plte(context, &palette) != 0)
            return table;
        for (std::uint32_t i = 0; i < palette.n_entries; ++i) {
            const int alpha
                = hasTransparency && i < transparency.n_type3_entries ? transparency.type3_alpha[i] : 255;
            const spng_plte_entry& entry = palette.entries[i];
            table.push_back(tableEntry(qRgba(entry.red, entry.green, entry.blue, alpha)));
        }
        return table;
    }
    const std::uint32_t levels = 1u << header.bit_depth;
    for (std::uint32_t i = 0; i < levels; ++i) {
        const int grey = int(i * 255 / (levels - 1));
        table.push_back(tableEntry(qRgb(grey, grey, grey)));
    }
    if (hasTransparency && transparency.gray < levels)
        table[transparency.gray] = tableEntry(0);
    return table;
}

// The picture's pixels as the sink takes them.
PixelLayout pixelLayout(Layout layout)
{
    switch (layout) {
    case Layout::indexed:
        return PixelLayout::index8;
    case Layout::grey8:
        return PixelLayout::grey;
    case Layout::grey16:
        return PixelLayout::grey16;
    case Layout::rgb8:
        return PixelLayout::rgb;
    case Layout::rgba8:
        return PixelLayout::rgbaStraightQt;
    case Layout::rgba16:
        return PixelLayout::rgba16StraightQt;
    }
    return PixelLayout::rgb;
}

// Packed indices of fewer than 8 bits, one a byte; an index past the table
// shows its first entry.
void unpackIndices(
    const std::uint8_t* from, std::uint32_t count, unsigned bitDepth, unsigned colours, std::uint8_t* to)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t value = 0;
        if (bitDepth < 8) {
            const std::uint32_t perByte = 8 / bitDepth;
            const std::uint32_t shift = 8 - bitDepth * (i % perByte + 1);
            value = (std::uint32_t(from[i / perByte]) >> shift) & ((1u << bitDepth) - 1);
        } else {
            value = from[i];
        }
        to[i] = value < colours ? std::uint8_t(value) : 0;
    }
}

int decodeRows(
    spng_ctx* context, const spng_ihdr& header, std::size_t scanlineBytes, unsigned colours, RowSink& sink)
{
    std::vector<std::uint8_t> scanline(scanlineBytes);
    std::vector<std::uint8_t> indices(colours > 0 ? header.width : 0);
    const bool interlaced = header.interlace_method == SPNG_INTERLACE_ADAM7;
    for (;;) {
        spng_row_info info {};
        int result = spng_get_row_info(context, &info);
        if (result == SPNG_EOI)
            return kImgLibNoError;
        if (result != 0 || info.row_num >= header.height || (interlaced && (info.pass < 0 || info.pass > 6)))
            return kImgLibUnsupported;
        result = spng_decode_scanline(context, scanline.data(), scanline.size());
        if (result != 0 && result != SPNG_EOI)
            return kImgLibUnsupported;
        const std::uint32_t first = interlaced ? kPassFirstColumn[std::size_t(info.pass)] : 0;
        const std::uint32_t step = interlaced ? kPassColumnStep[std::size_t(info.pass)] : 1;
        const std::uint32_t count = (header.width - first + step - 1) / step;
        std::uint8_t* pixels = scanline.data();
        if (colours > 0) {
            unpackIndices(pixels, count, header.bit_depth, colours, indices.data());
            pixels = indices.data();
        }
        if (interlaced)
            sink.putPixels(info.row_num, first, step, count, pixels);
        else
            sink.putRow(info.row_num, pixels);
        if (result == SPNG_EOI)
            return kImgLibNoError;
    }
}

} // namespace

bool recognisesPng(PictureSource& source)
{
    return source.holdsAt(0, kSignature, sizeof kSignature);
}

namespace {

constexpr double kChrmUnit = 100000.0;

Chromaticity chromaticity(std::uint32_t x, std::uint32_t y)
{
    return { x / kChrmUnit, y / kChrmUnit };
}

// What the colour chunks before the picture's data say.
ColourDescription pngColours(spng_ctx* png)
{
    std::uint8_t intent = 0;
    const bool srgb = spng_get_srgb(png, &intent) == 0;
    spng_iccp iccp {};
    std::vector<std::uint8_t> profile;
    if (spng_get_iccp(png, &iccp) == 0 && iccp.profile != nullptr)
        profile.assign(iccp.profile, iccp.profile + iccp.profile_len);
    std::optional<std::uint32_t> gama;
    if (std::uint32_t value = 0; spng_get_gama_int(png, &value) == 0)
        gama = value;
    std::optional<Primaries> chrm;
    if (spng_chrm_int c {}; spng_get_chrm_int(png, &c) == 0)
        chrm = Primaries { chromaticity(c.white_point_x, c.white_point_y), chromaticity(c.red_x, c.red_y),
            chromaticity(c.green_x, c.green_y), chromaticity(c.blue_x, c.blue_y) };
    return describePngChunks(srgb, &profile, gama, chrm);
}

} // namespace

namespace {

// True once libspng has read every chunk before the picture's data, and the
// length and type of the first data chunk, without finding fault.
bool readToData(spng_ctx* png)
{
    spng_trns transparency {};
    const int read = spng_get_trns(png, &transparency);
    return read == 0 || read == SPNG_ECHUNKAVAIL;
}

// Bytes a pixel as stored, when the picture's rows can go through the
// pipeline: 8-bit RGB or RGBA, at least `fromPixels` pixels and rows not too
// wide; 0 otherwise, and on a machine of one core.
unsigned pipelinedPixelBytes(spng_ctx* png, const spng_ihdr& header, Layout layout, std::uint64_t fromPixels)
{
    if (std::uint64_t(header.width) * header.height < fromPixels || header.width > kWidestPipelinedRow
        || header.bit_depth != 8 || std::thread::hardware_concurrency() < 2 || !readToData(png))
        return 0;
    if (layout == Layout::rgb8)
        return 3;
    return layout == Layout::rgba8 && header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4 : 0;
}

// The picture's rows through the pipeline, from the first data chunk (whose
// length and type libspng has just read) on, and the chunks after them
// checked as libspng checks them. Empty when the pipeline cannot start,
// with nothing handed to the sink: libspng then decodes the rows itself.
std::optional<int> decodeInPipeline(
    PictureFile& file, const spng_ihdr& header, unsigned pixelBytes, std::size_t firstData, RowSink& sink)
{
    PngDataStream data(file, firstData);
    if (!data.started())
        return std::nullopt;
    PngRowPipeline pipeline(
        data, header.width, header.height, pixelBytes, header.interlace_method == SPNG_INTERLACE_ADAM7);
    if (!pipeline.start())
        return std::nullopt;
    if (const int error = pipeline.run(sink); error != kImgLibNoError)
        return error;
    PngChunkPlaces places { header.bit_depth, header.color_type, pixelBytes, firstData, 0 };
    return data.finish(places.afterData) && pngChunksAfterDataSound(file, places) ? kImgLibNoError
                                                                                  : kImgLibUnsupported;
}

} // namespace

int readPng(PictureSource& source, RowSink& sink)
{
    return readPngPipelinedFrom(source, sink, kPngPipelinePixels);
}

int readPngPipelinedFrom(PictureSource& source, RowSink& sink, std::uint64_t pipelinePixels, bool* pipelined)
{
    if (pipelined != nullptr)
        *pipelined = false;
    // libspng refuses some sizes beyond the limits as corrupt.
    if (const int error = checkPictureHeader(source.head(), source.headSize()); error != kImgLibNoError)
        return error;
    const PngDecoder decoder = newPngDecoder();
    if (!decoder)
        return kImgLibOutOfMemory;
    Input input(source.file());
    spng_ctx* png = decoder.get();
    if (spng_set_png_stream(png, Input::read, &input) != 0)
        return kImgLibUnsupported;
    spng_ihdr header {};
    if (spng_get_ihdr(png, &header) != 0)
        return kImgLibUnsupported;
    spng_trns transparency {};
    const Layout layout = layoutFor(header, spng_get_trns(png, &transparency) == 0);
    const int format = formatFor(layout);
    std::size_t imageBytes = 0;
    if (spng_decoded_image_size(png, format, &imageBytes) != 0)
        return kImgLibUnsupported;
    PictureShape shape(header.width, header.height, pixelLayout(layout));
    if (layout == Layout::indexed) {
        shape.colourTable = colourTable(png, header);
        if (shape.colourTable.empty())
            return kImgLibUnsupported;
    }
    if (const int error = sink.begin(shape); error != kImgLibNoError)
        return error;
    sink.describeColours(pngColours(png));
    if (const unsigned pixelBytes = pipelinedPixelBytes(png, header, layout, pipelinePixels); pixelBytes > 0)
        if (const std::optional<int> result
            = decodeInPipeline(source.file(), header, pixelBytes, input.taken() - kChunkHeaderBytes, sink)) {
            if (pipelined != nullptr)
                *pipelined = true;
            return *result;
        }
    const int flags = SPNG_DECODE_PROGRESSIVE | (format == SPNG_FMT_PNG ? 0 : SPNG_DECODE_TRNS);
    if (spng_decode_image(png, nullptr, 0, format, flags) != 0)
        return kImgLibUnsupported;
    if (const int error
        = decodeRows(png, header, imageBytes / header.height, unsigned(shape.colourTable.size()), sink);
        error != kImgLibNoError)
        return error;
    // The chunks after the picture's data: checks the last data chunk's CRC.
    return spng_decode_chunks(png) == 0 ? kImgLibNoError : kImgLibUnsupported;
}

} // namespace imglib
