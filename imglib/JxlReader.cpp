#include "imglib/JxlReader.h"

#include <memory>

#include <jxl/decode.h>
#include <jxl/resizable_parallel_runner.h>

#include "imglib/RgbRows.h"

namespace imglib {

namespace {

constexpr unsigned kTrueColourBits = 32;
constexpr int kBytesPerPixel = 4;

struct DecoderDestroy {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
struct RunnerDestroy {
    void operator()(void* runner) const { JxlResizableParallelRunnerDestroy(runner); }
};

// The block being filled and how the decoder's pixels go into it.
struct Target {
    DibPtr dib;
    Alpha alpha = Alpha::none;
};

// libjxl's scanline callback: `count` pixels of row `y` (top-down) from
// column `x`. It may run on several threads at once, on different pixels.
void putScanline(void* opaque, std::size_t x, std::size_t y, std::size_t count, const void* pixels)
{
    auto* target = static_cast<Target*>(opaque);
    PackedDib* dib = target->dib.get();
    const auto width = std::size_t(dib->header.biWidth), height = std::size_t(dib->header.biHeight);
    if (y >= height || x >= width || count > width - x)
        return;
    std::uint8_t* row = dibPixels(dib) + dibRowStride(dib) * (height - 1 - y);
    putRgbPixels(static_cast<const std::uint8_t*>(pixels), count, target->alpha, row + kBytesPerPixel * x);
}

bool turnsByAQuarter(JxlOrientation orientation)
{
    return orientation >= JXL_ORIENT_TRANSPOSE;
}

// Checks the size the header gives and makes the block for it.
int prepareTarget(JxlDecoder* decoder, void* runner, Target& target)
{
    JxlBasicInfo info {};
    if (JxlDecoderGetBasicInfo(decoder, &info) != JXL_DEC_SUCCESS)
        return kImgLibUnsupported;
    const bool turned = turnsByAQuarter(info.orientation);
    const std::int64_t width = turned ? info.ysize : info.xsize, height = turned ? info.xsize : info.ysize;
    if (const int error = makeDib({ width, height, kTrueColourBits, 0 }, target.dib); error != kImgLibNoError)
        return error;
    target.alpha = info.alpha_bits == 0 ? Alpha::none
        : info.alpha_premultiplied      ? Alpha::premultiplied
                                        : Alpha::straight;
    JxlResizableParallelRunnerSetThreads(
        runner, JxlResizableParallelRunnerSuggestThreads(info.xsize, info.ysize));
    return kImgLibNoError;
}

bool setOutput(JxlDecoder* decoder, Target& target)
{
    const JxlPixelFormat format { target.alpha == Alpha::none ? 3u : 4u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN,
        0 };
    return JxlDecoderSetImageOutCallback(decoder, &format, putScanline, &target) == JXL_DEC_SUCCESS;
}

bool startDecoder(JxlDecoder* decoder, void* runner, const std::uint8_t* data, std::size_t size)
{
    return JxlDecoderSetParallelRunner(decoder, JxlResizableParallelRunner, runner) == JXL_DEC_SUCCESS
        && JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) == JXL_DEC_SUCCESS
        && JxlDecoderSetInput(decoder, data, size) == JXL_DEC_SUCCESS;
}

} // namespace

bool looksLikeJxl(const std::uint8_t* data, std::size_t size)
{
    const JxlSignature signature = JxlSignatureCheck(data, size);
    return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

int readJxl(const std::uint8_t* data, std::size_t size, DibPtr& out)
{
    const std::unique_ptr<JxlDecoder, DecoderDestroy> decoder(JxlDecoderCreate(nullptr));
    const std::unique_ptr<void, RunnerDestroy> runner(JxlResizableParallelRunnerCreate(nullptr));
    if (!decoder || !runner)
        return kImgLibOutOfMemory;
    if (!startDecoder(decoder.get(), runner.get(), data, size))
        return kImgLibUnsupported;
    // The whole file is in memory: running out of it is a truncated file.
    JxlDecoderCloseInput(decoder.get());
    Target target;
    for (;;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO:
            if (const int error = prepareTarget(decoder.get(), runner.get(), target); error != kImgLibNoError)
                return error;
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            if (!target.dib || !setOutput(decoder.get(), target))
                return kImgLibUnsupported;
            break;
        case JXL_DEC_FULL_IMAGE:
            out = std::move(target.dib);
            return kImgLibNoError;
        default:
            return kImgLibUnsupported;
        }
    }
}

} // namespace imglib
