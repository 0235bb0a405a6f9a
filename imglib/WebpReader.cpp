/*
 * Decodes a still WebP straight into memory the sink owns, so no second copy of the picture is
 * made here. The header is parsed first from the bytes the source already holds, since the sink
 * must accept the size before it hands out rows. The decoder is then built over those rows and fed
 * the file piece by piece until libwebp reports the picture complete. Only then are the rows
 * passed on.
 */
#include "imglib/WebpReader.h"

#include <algorithm>
#include <memory>

#include <webp/decode.h>

#include "imglib/Decoders.h"
#include "imglib/EmbeddedProfile.h"

namespace imglib {

namespace {

// Enough of the file for the header of any WebP: RIFF, VP8X and the first
// chunk's header.
constexpr std::size_t kFeatureBytes = 64;
constexpr std::size_t kReadBytes = std::size_t(64) << 10;

struct DecoderDelete {
    void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

int feed(PictureFile& file, WebPIDecoder* decoder)
{
    const std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[kReadBytes]);
    for (;;) {
        const long long got = file.read(chunk.get(), kReadBytes);
        if (got <= 0)
            return kImgLibUnsupported; // the file ends before the picture
        // The decoder keeps its own copy of the bytes, so the chunk can be reused for the next
        // read.
        const VP8StatusCode status = WebPIAppend(decoder, chunk.get(), std::size_t(got));
        // Complete as soon as the image data is: anything after it in the file stays unread.
        if (status == VP8_STATUS_OK)
            return kImgLibNoError;
        if (status != VP8_STATUS_SUSPENDED)
            return status == VP8_STATUS_OUT_OF_MEMORY ? kImgLibOutOfMemory : kImgLibUnsupported;
    }
}

} // namespace

bool recognisesWebp(PictureSource& source)
{
    // Bytes 4 to 7 hold the container's length, which is not compared.
    return source.holdsAt(0, "RIFF", 4) && source.holdsAt(8, "WEBP", 4);
}

namespace {

// The ICC profile the file carries, read from where the header says.
ColourDescription webpColours(PictureSource& source)
{
    const auto chunk = webpIccChunk(source.head(), source.headSize(), source.file().size());
    if (!chunk)
        return {};
    std::vector<std::uint8_t> profile(chunk->size);
    // A short read drops the profile, not the picture.
    if (source.file().readAt(chunk->offset, profile.data(), profile.size()) != profile.size())
        return {};
    return describeIcc(std::move(profile));
}

} // namespace

int readWebp(PictureSource& source, RowSink& sink)
{
    WebPBitstreamFeatures features {};
    if (WebPGetFeatures(source.head(), std::min(source.headSize(), kFeatureBytes), &features)
        != VP8_STATUS_OK)
        return kImgLibUnsupported;
    // Answered before the sink has begun, so it is still untouched.
    if (features.has_animation)
        return kNotMine;
    if (const int error = sink.begin({ features.width, features.height, PixelLayout::bgraPremultiplied });
        error != kImgLibNoError)
        return error;
    sink.describeColours(webpColours(source));
    std::uint8_t* rows = nullptr;
    std::size_t stride = 0;
    if (const int error = sink.wholePicture(rows, stride); error != kImgLibNoError)
        return error;
    // libwebp writes premultiplied rows top-down.
    const std::unique_ptr<WebPIDecoder, DecoderDelete> decoder(
        WebPINewRGB(MODE_bgrA, rows, stride * std::size_t(features.height), int(stride)));
    if (!decoder)
        return kImgLibOutOfMemory;
    // An error here leaves the rows partly written; they are not put.
    if (const int error = feed(source.file(), decoder.get()); error != kImgLibNoError)
        return error;
    sink.putWholePicture();
    return kImgLibNoError;
}

} // namespace imglib
