#include "imglib/JpegReader.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <vector>

#include <turbojpeg.h>

#include "imglib/Decoders.h"
#include "imglib/ExifOrientation.h"
#include "imglib/JpegFrame.h"

namespace imglib {

namespace {

constexpr std::uint8_t kSoi[] = { 0xFF, 0xD8 };
constexpr std::size_t kOutputBytesPerPixel = 4;
// A hostile progressive file with thousands of scans would keep the decoder
// busy for minutes; TurboJPEG's own scan limit.
constexpr int kMaxScans = 500;
constexpr int kWarningLevel = -1;

// The header check of the TurboJPEG interface, which refuses sampling
// factors it has no name for.
bool turboJpegTakes(const std::uint8_t* data, std::size_t size)
{
    tjhandle handle = tjInitDecompress();
    if (handle == nullptr)
        return false;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    const int result = tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colourspace);
    const bool takes = result == 0 || tjGetErrorCode(handle) == TJERR_WARNING;
    tjDestroy(handle);
    return takes;
}

struct ErrorTrap {
    jpeg_error_mgr manager; // first, so libjpeg's pointer to it is one to the trap
    std::jmp_buf jump;
    volatile bool warned;
    volatile bool begun; // the sink has its block: rows decoded so far are kept
};

[[noreturn]] void leave(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

// Warnings (a damaged or truncated file) are noted, not shown.
void noteMessage(j_common_ptr info, int level)
{
    if (level == kWarningLevel)
        reinterpret_cast<ErrorTrap*>(info->err)->warned = true;
}

void limitScans(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
        leave(info);
}

bool isCmyk(J_COLOR_SPACE space)
{
    return space == JCS_CMYK || space == JCS_YCCK;
}

// Everything after the header. It keeps no object with a destructor of its
// own: libjpeg may leave it by longjmp.
int decodeRows(jpeg_decompress_struct& info, ErrorTrap& trap, const PictureShape& shape, RowSink& sink,
    std::vector<std::uint8_t>& row)
{
    if (const int error = sink.begin(shape); error != kImgLibNoError)
        return error;
    trap.begun = true;
    jpeg_start_decompress(&info);
    row.resize(std::size_t(info.output_width) * kOutputBytesPerPixel);
    for (std::int64_t y = 0; info.output_scanline < info.output_height; ++y) {
        std::uint8_t* into = sink.directRow(y);
        JSAMPROW target = into != nullptr ? into : row.data();
        if (jpeg_read_scanlines(&info, &target, 1) != 1)
            break;
        sink.putRow(y, target);
    }
    return kImgLibNoError;
}

} // namespace

bool recognisesJpeg(PictureSource& source)
{
    return source.holdsAt(0, kSoi, sizeof kSoi);
}

// Every object with a destructor lives outside the stretch that libjpeg can
// leave by longjmp, so a fatal error skips none of them.
int readJpeg(PictureSource& source, RowSink& sink)
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (const int error = source.wholeFile(data, size); error != kImgLibNoError)
        return error;
    if (!turboJpegTakes(data, size))
        return kNotMine;
    jpeg_decompress_struct info {};
    ErrorTrap trap {};
    jpeg_progress_mgr progress {};
    std::vector<std::uint8_t> row;
    PictureShape shape;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = leave;
    trap.manager.emit_message = noteMessage;
    progress.progress_monitor = limitScans;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return trap.begun && trap.warned ? kImgLibNoError : kImgLibUnsupported;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = isCmyk(info.jpeg_color_space);
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    shape.width = info.image_width;
    shape.height = info.image_height;
    shape.layout = cmyk ? PixelLayout::cmykInverted : PixelLayout::bgrx;
    shape.orientation = jpegOrientation(data, size);
    shape.workingBytes = jpegCoefficientBytes(data, size);
    const int error = decodeRows(info, trap, shape, sink, row);
    // The rest of the file (trailing data, a missing end marker) is of no
    // interest once the rows are in.
    jpeg_destroy_decompress(&info);
    return error;
}

} // namespace imglib
