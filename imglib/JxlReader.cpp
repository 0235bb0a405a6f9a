#include "imglib/JxlReader.h"

#include <memory>
#include <vector>

#include <jxl/decode.h>
#include <jxl/resizable_parallel_runner.h>

#include "imglib/ColourProfile.h"

namespace imglib {

namespace {

struct DecoderDestroy {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
struct RunnerDestroy {
    void operator()(void* runner) const { JxlResizableParallelRunnerDestroy(runner); }
};

bool turnsByAQuarter(JxlOrientation orientation)
{
    return orientation >= JXL_ORIENT_TRANSPOSE;
}

// What libjxl holds beside the block while it decodes, per pixel: its own
// planes and group buffers, which it allocates past any memory manager (up
// to 0.72 of the block measured on photographs; a whole block counted).
constexpr std::uint64_t kWorkingBytesPerPixel = 4;

// Checks the size the header gives (libjxl turns the picture upright
// itself), with libjxl's working memory beside the block, and begins the
// sink.
int beginSink(JxlDecoder* decoder, void* runner, RowSink& sink)
{
    JxlBasicInfo info {};
    if (JxlDecoderGetBasicInfo(decoder, &info) != JXL_DEC_SUCCESS)
        return kImgLibUnsupported;
    const bool turned = turnsByAQuarter(info.orientation);
    const std::int64_t width = turned ? info.ysize : info.xsize, height = turned ? info.xsize : info.ysize;
    PictureShape shape(width, height,
        info.alpha_bits == 0 || info.alpha_premultiplied ? PixelLayout::rgbaPremultiplied
                                                         : PixelLayout::rgbaStraight);
    shape.workingBytes = std::uint64_t(width) * std::uint64_t(height) * kWorkingBytesPerPixel;
    if (const int error = sink.begin(shape); error != kImgLibNoError)
        return error;
    JxlResizableParallelRunnerSetThreads(
        runner, JxlResizableParallelRunnerSuggestThreads(info.xsize, info.ysize));
    return kImgLibNoError;
}

// libjxl writes R, G, B, A rows top-down into the sink's whole picture.
bool setOutput(JxlDecoder* decoder, RowSink& sink)
{
    std::uint8_t* rows = nullptr;
    std::size_t stride = 0;
    if (sink.wholePicture(rows, stride) != kImgLibNoError)
        return false;
    const JxlPixelFormat format { 4u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0 };
    return JxlDecoderSetImageOutBuffer(decoder, &format, rows, stride * std::size_t(sink.shape().height))
        == JXL_DEC_SUCCESS;
}

// The colours of the pixels libjxl hands out: sRGB when its encoded
// description says so, else the ICC profile it gives for them.
ColourDescription jxlColours(const JxlDecoder* decoder)
{
    JxlColorEncoding encoding {};
    if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding)
            == JXL_DEC_SUCCESS
        && encoding.white_point == JXL_WHITE_POINT_D65
        && encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB
        && (encoding.color_space == JXL_COLOR_SPACE_GRAY || encoding.primaries == JXL_PRIMARIES_SRGB)) {
        ColourDescription srgb;
        srgb.kind = ColourDescription::Kind::srgb;
        return srgb;
    }
    std::size_t size = 0;
    if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) != JXL_DEC_SUCCESS
        || size == 0 || size > kMaxProfileBytes)
        return {};
    std::vector<std::uint8_t> profile(size);
    if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, profile.data(), size)
        != JXL_DEC_SUCCESS)
        return {};
    return describeIcc(std::move(profile));
}

bool startDecoder(JxlDecoder* decoder, void* runner, const std::uint8_t* data, std::size_t size)
{
    return JxlDecoderSetParallelRunner(decoder, JxlResizableParallelRunner, runner) == JXL_DEC_SUCCESS
        && JxlDecoderSubscribeEvents(
               decoder, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE)
        == JXL_DEC_SUCCESS
        && JxlDecoderSetInput(decoder, data, size) == JXL_DEC_SUCCESS;
}

} // namespace

bool recognisesJxl(PictureSource& source)
{
    const JxlSignature signature = JxlSignatureCheck(source.head(), source.headSize());
    return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

int readJxl(PictureSource& source, RowSink& sink)
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (const int error = source.wholeFile(data, size); error != kImgLibNoError)
        return error;
    const std::unique_ptr<JxlDecoder, DecoderDestroy> decoder(JxlDecoderCreate(nullptr));
    const std::unique_ptr<void, RunnerDestroy> runner(JxlResizableParallelRunnerCreate(nullptr));
    if (!decoder || !runner)
        return kImgLibOutOfMemory;
    if (!startDecoder(decoder.get(), runner.get(), data, size))
        return kImgLibUnsupported;
    // The whole file is in memory: running out of it is a truncated file.
    JxlDecoderCloseInput(decoder.get());
    bool begun = false;
    for (;;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO:
            if (const int error = beginSink(decoder.get(), runner.get(), sink); error != kImgLibNoError)
                return error;
            begun = true;
            break;
        case JXL_DEC_COLOR_ENCODING:
            if (begun)
                sink.describeColours(jxlColours(decoder.get()));
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            if (!begun || !setOutput(decoder.get(), sink))
                return kImgLibUnsupported;
            break;
        case JXL_DEC_FULL_IMAGE:
            sink.putWholePicture();
            return kImgLibNoError;
        default:
            return kImgLibUnsupported;
        }
    }
}

} // namespace imglib
