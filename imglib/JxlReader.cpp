#include "imglib/JxlReader.h"

#include <memory>

#include <jxl/decode.h>
#include <jxl/resizable_parallel_runner.h>

#include "imglib/RgbRows.h"

namespace imglib {

namespace {

constexpr unsigned kTrueColourBits = 32;

struct DecoderDestroy {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
struct RunnerDestroy {
    void operator()(void* runner) const { JxlResizableParallelRunnerDestroy(runner); }
};

// The block being filled and how the decoder's pixels go into it.
struct Target {
    DibPtr dib;
    Alpha alpha = Alpha::opaque;
};

bool turnsByAQuarter(JxlOrientation orientation)
{
    return orientation >= JXL_ORIENT_TRANSPOSE;
}

// What libjxl holds beside the block while it decodes, per pixel: its own
// planes and group buffers, which it allocates past any memory manager (up
// to 0.72 of the block measured on photographs; a whole block counted).
constexpr std::uint64_t kWorkingBytesPerPixel = 4;

// Checks the size the header gives, with libjxl's working memory beside the
// block, and makes the block for it.
int prepareTarget(JxlDecoder* decoder, void* runner, Target& target)
{
    JxlBasicInfo info {};
    if (JxlDecoderGetBasicInfo(decoder, &info) != JXL_DEC_SUCCESS)
        return kImgLibUnsupported;
    const bool turned = turnsByAQuarter(info.orientation);
    const std::int64_t width = turned ? info.ysize : info.xsize, height = turned ? info.xsize : info.ysize;
    if (const int error = checkPictureSize(
            width, height, std::uint64_t(width) * std::uint64_t(height) * kWorkingBytesPerPixel);
        error != kImgLibNoError)
        return error;
    if (const int error = makeDib({ width, height, kTrueColourBits, 0 }, target.dib); error != kImgLibNoError)
        return error;
    target.alpha = info.alpha_bits == 0 ? Alpha::opaque
        : info.alpha_premultiplied      ? Alpha::premultiplied
                                        : Alpha::straight;
    JxlResizableParallelRunnerSetThreads(
        runner, JxlResizableParallelRunnerSuggestThreads(info.xsize, info.ysize));
    return kImgLibNoError;
}

// libjxl writes R, G, B, A rows top-down straight into the block's rows,
// which have the same size.
bool setOutput(JxlDecoder* decoder, Target& target)
{
    const JxlPixelFormat format { 4u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0 };
    return JxlDecoderSetImageOutBuffer(
               decoder, &format, dibPixels(target.dib.get()), target.dib->header.biSizeImage)
        == JXL_DEC_SUCCESS;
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
            settleRgbaRows(dibPixels(target.dib.get()), dibRowStride(target.dib.get()),
                std::size_t(target.dib->header.biWidth), std::size_t(target.dib->header.biHeight),
                target.alpha);
            out = std::move(target.dib);
            return kImgLibNoError;
        default:
            return kImgLibUnsupported;
        }
    }
}

} // namespace imglib
