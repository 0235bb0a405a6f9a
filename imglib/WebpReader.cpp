#include "imglib/WebpReader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <webp/decode.h>

namespace imglib {

namespace {

constexpr unsigned kTrueColourBits = 32;
constexpr std::uint32_t kOpaque = 0xFF000000u;
// Enough of the file for the header of any WebP: RIFF, VP8X and the first
// chunk's header.
constexpr std::size_t kFeatureBytes = 64;
constexpr std::size_t kReadBytes = std::size_t(64) << 10;

struct DecoderDelete {
    void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

// libwebp writes rows top-down, premultiplied: the rows change ends and every
// pixel becomes opaque (over black), in one pass.
void settleRows(PackedDib* dib)
{
    const std::size_t stride = dibRowStride(dib);
    const auto width = std::size_t(dib->header.biWidth);
    std::uint8_t* low = dibPixels(dib);
    std::uint8_t* high = low + stride * std::size_t(dib->header.biHeight - 1);
    for (; low <= high; low += stride, high -= stride) {
        auto* a = reinterpret_cast<std::uint32_t*>(low);
        auto* b = reinterpret_cast<std::uint32_t*>(high);
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t top = a[x] | kOpaque;
            a[x] = b[x] | kOpaque;
            b[x] = top;
        }
    }
}

} // namespace

bool looksLikeWebp(const PictureFile& file)
{
    std::uint8_t head[12];
    return file.peek(head, sizeof head) == sizeof head && std::memcmp(head, "RIFF", 4) == 0
        && std::memcmp(head + 8, "WEBP", 4) == 0;
}

int readWebp(PictureFile& file, DibPtr& out)
{
    std::uint8_t head[kFeatureBytes];
    WebPBitstreamFeatures features {};
    if (WebPGetFeatures(head, file.peek(head, sizeof head), &features) != VP8_STATUS_OK)
        return kImgLibUnsupported;
    if (features.has_animation)
        return kWebpAnimated;
    DibPtr dib;
    if (const int error = makeDib({ features.width, features.height, kTrueColourBits, 0 }, dib))
        return error;
    const std::unique_ptr<WebPIDecoder, DecoderDelete> decoder(
        WebPINewRGB(MODE_bgrA, dibPixels(dib.get()), dib->header.biSizeImage, int(dibRowStride(dib.get()))));
    if (!decoder)
        return kImgLibOutOfMemory;
    const std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[kReadBytes]);
    for (;;) {
        const long long got = file.read(chunk.get(), kReadBytes);
        if (got <= 0)
            return kImgLibUnsupported; // the file ends before the picture
        const VP8StatusCode status = WebPIAppend(decoder.get(), chunk.get(), std::size_t(got));
        if (status == VP8_STATUS_OK)
            break;
        if (status != VP8_STATUS_SUSPENDED)
            return status == VP8_STATUS_OUT_OF_MEMORY ? kImgLibOutOfMemory : kImgLibUnsupported;
    }
    settleRows(dib.get());
    out = std::move(dib);
    return kImgLibNoError;
}

} // namespace imglib
