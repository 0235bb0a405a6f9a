#include "imglib/JpegTurner.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <vector>

namespace imglib {

namespace {

constexpr unsigned kTrueColourBits = 32;
constexpr std::size_t kBytesPerPixel = 4;
constexpr int kBandRows = 16; // 16 pixels of 4 bytes: one cache line per block row
constexpr unsigned kFullScale = 255;
constexpr std::uint8_t kOpaqueByte = 0xFF;
// As the TurboJPEG decoder's scan limit: a hostile progressive file cannot
// keep the decoder busy for minutes.
constexpr int kMaxScans = 500;

struct ErrorTrap {
    jpeg_error_mgr manager; // first, so libjpeg's pointer to it is one to the trap
    std::jmp_buf jump;
};

[[noreturn]] void leave(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

// Warnings (a damaged or truncated file) are accepted silently.
void ignoreMessage(j_common_ptr, int)
{ }

void limitScans(j_common_ptr info)
{
    const auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
    if (decoder->input_scan_number > kMaxScans)
        leave(info);
}

// Where stored column x lands in the upright picture: a block row (counted
// from the top) and whether the band's rows run right to left along it.
struct Placement {
    bool columnFromBottom; // upright row = stored width - 1 - x
    bool rowsReversed; // upright column = stored height - 1 - y
};

Placement placementFor(Orientation orientation)
{
    switch (orientation) {
    case Orientation::turnedLeft:
        return { false, true };
    case Orientation::transversed:
        return { true, true };
    case Orientation::turnedRight:
        return { true, false };
    default:
        return { false, false };
    }
}

// Writes stored rows [firstRow, firstRow + rows) from the band into the block.
void writeBand(const std::uint8_t* band, std::size_t bandStride, int firstRow, int rows, int storedHeight,
    Placement placement, PackedDib* dib)
{
    const int storedWidth = dib->header.biHeight;
    const std::size_t stride = dibRowStride(dib);
    for (int x = 0; x < storedWidth; ++x) {
        const int uprightRow = placement.columnFromBottom ? storedWidth - 1 - x : x;
        auto* row = reinterpret_cast<std::uint32_t*>(
            dibPixels(dib) + stride * std::size_t(storedWidth - 1 - uprightRow));
        for (int i = 0; i < rows; ++i) {
            const int y = firstRow + i;
            const int column = placement.rowsReversed ? storedHeight - 1 - y : y;
            row[column] = *reinterpret_cast<const std::uint32_t*>(
                band + bandStride * std::size_t(i) + kBytesPerPixel * std::size_t(x));
        }
    }
}

// Reads up to kBandRows rows into the band; returns how many arrived.
int readBand(jpeg_decompress_struct& info, std::uint8_t* band, std::size_t bandStride)
{
    JSAMPROW rows[kBandRows];
    for (int i = 0; i < kBandRows; ++i)
        rows[i] = band + bandStride * std::size_t(i);
    int filled = 0;
    while (filled < kBandRows && info.output_scanline < info.output_height) {
        const JDIMENSION got = jpeg_read_scanlines(&info, rows + filled, JDIMENSION(kBandRows - filled));
        if (got == 0)
            break;
        filled += int(got);
    }
    return filled;
}

bool isCmyk(J_COLOR_SPACE space)
{
    return space == JCS_CMYK || space == JCS_YCCK;
}

// Everything after the header: the block, the bands, the turned writes. It
// keeps no object with a destructor of its own: libjpeg may leave it by
// longjmp, and the block and band belong to the caller.
int decodeTurned(
    jpeg_decompress_struct& info, Placement placement, std::vector<std::uint8_t>& band, DibPtr& dib)
{
    const int storedWidth = int(info.image_width), storedHeight = int(info.image_height);
    if (const int error = makeDib({ storedHeight, storedWidth, kTrueColourBits, 0 }, dib);
        error != kImgLibNoError)
        return error;
    const bool cmyk = isCmyk(info.jpeg_color_space);
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const std::size_t bandStride = std::size_t(storedWidth) * kBytesPerPixel;
    band.resize(bandStride * kBandRows);
    for (int firstRow = 0; firstRow < storedHeight;) {
        const int rows = readBand(info, band.data(), bandStride);
        if (rows == 0)
            break;
        if (cmyk)
            cmykToBgrx(band.data(), bandStride * std::size_t(rows));
        writeBand(band.data(), bandStride, firstRow, rows, storedHeight, placement, dib.get());
        firstRow += rows;
    }
    return kImgLibNoError;
}

} // namespace

void cmykToBgrx(std::uint8_t* pixels, std::size_t bytes)
{
    for (std::uint8_t* pixel = pixels; pixel + kBytesPerPixel <= pixels + bytes; pixel += kBytesPerPixel) {
        const unsigned cyan = pixel[0], magenta = pixel[1], yellow = pixel[2], black = pixel[3];
        pixel[0] = std::uint8_t((yellow * black + kFullScale / 2) / kFullScale);
        pixel[1] = std::uint8_t((magenta * black + kFullScale / 2) / kFullScale);
        pixel[2] = std::uint8_t((cyan * black + kFullScale / 2) / kFullScale);
        pixel[3] = kOpaqueByte;
    }
}

// Every object with a destructor lives outside the stretch that libjpeg can
// leave by longjmp, so a fatal error skips none of them.
int readJpegTurned(const std::uint8_t* data, std::size_t size, Orientation orientation, DibPtr& out)
{
    jpeg_decompress_struct info {};
    ErrorTrap trap {};
    jpeg_progress_mgr progress {};
    std::vector<std::uint8_t> band;
    DibPtr dib;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = leave;
    trap.manager.emit_message = ignoreMessage;
    progress.progress_monitor = limitScans;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return kImgLibUnsupported;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    int error = checkPictureSize(info.image_width, info.image_height);
    if (error == kImgLibNoError)
        error = decodeTurned(info, placementFor(orientation), band, dib);
    // The rest of the file (trailing data, a missing end marker) is of no
    // interest once the rows are in.
    jpeg_destroy_decompress(&info);
    if (error == kImgLibNoError)
        out = std::move(dib);
    return error;
}

} // namespace imglib
