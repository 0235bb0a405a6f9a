#include "imglib/HeifReader.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include <libheif/heif.h>

#include "imglib/ColourProfile.h"
#include "imglib/HeifCanvas.h"
#include "imglib/HeifCodedSize.h"

namespace imglib {

namespace {

constexpr std::size_t kFileTypeBytes = 12;

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

int codeFor(const heif_error& error)
{
    if (error.code == heif_error_Memory_allocation_error
        || error.subcode == heif_suberror_Security_limit_exceeded)
        return kImgLibOutOfMemory;
    return kImgLibUnsupported;
}

// What libheif holds beside the block while it decodes a picture of this
// size: its decoded planes (luma, two chroma and alpha, one sample each per
// pixel at worst, two bytes a sample above 8 bits) and the interleaved 8-bit
// picture it converts them into before the copy into the block.
std::uint64_t heifWorkingBytes(std::int64_t width, std::int64_t height, int lumaBits)
{
    const std::uint64_t bytesPerSample = lumaBits > 8 ? 2 : 1;
    return std::uint64_t(width) * std::uint64_t(height) * (4 * bytesPerSample + 4);
}

// A size within the limits, with libheif's working memory counted into the
// budget beside the block.
int checkHeifSize(std::int64_t width, std::int64_t height, int lumaBits)
{
    if (const int error = checkPictureSize(width, height); error != kImgLibNoError)
        return error;
    return checkPictureSize(width, height, heifWorkingBytes(width, height, lumaBits));
}

// The primary picture's handle, once the file's structure has been read and
// the sizes it claims checked.
int openPrimary(heif_context* context, const std::uint8_t* data, std::size_t size,
    std::unique_ptr<heif_image_handle, HandleRelease>& out)
{
    // libheif's reading of the structure takes time of the square of the
    // items (12 s for a grid of 10,000 tiles): what is plainly too costly is
    // refused before it. Whatever else the cost check says waits for
    // libheif's own verdict on the structure.
    if (checkHeifDecodeCost(data, size) == kImgLibOutOfMemory)
        return kImgLibOutOfMemory;
    if (const heif_error error = heif_context_read_from_memory_without_copy(context, data, size, nullptr);
        error.code != heif_error_Ok)
        return codeFor(error);
    heif_image_handle* handle = nullptr;
    const heif_error error = heif_context_get_primary_image_handle(context, &handle);
    out.reset(handle);
    if (error.code != heif_error_Ok)
        return codeFor(error);
    const int lumaBits = heif_image_handle_get_luma_bits_per_pixel(handle);
    if (const int error
        = checkHeifSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle), lumaBits);
        error != kImgLibNoError)
        return error;
    // A grid or overlay is decoded at its descriptor's size, whatever the
    // picture's properties claim.
    if (const auto canvas = heifCanvasSize(data, size))
        if (const int error
            = checkHeifSize(std::int64_t(canvas->width), std::int64_t(canvas->height), lumaBits);
            error != kImgLibNoError)
            return error;
    return checkHeifDecodeCost(data, size);
}

int decode(const heif_image_handle* handle, bool alpha, std::unique_ptr<heif_image, ImageRelease>& out)
{
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options)
        return kImgLibOutOfMemory;
    options->convert_hdr_to_8bit = 1;
    heif_image* image = nullptr;
    const heif_error error = heif_decode_image(handle, &image, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    out.reset(image);
    return error.code == heif_error_Ok ? kImgLibNoError : codeFor(error);
}

struct NclxFree {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

// What the file says of the primary picture's colours: its ICC profile, or
// its coded colours (nclx); unspecified primaries are sRGB's.
ColourDescription heifColours(const heif_image_handle* handle)
{
    const std::size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
    if (iccSize > 0 && iccSize <= kMaxProfileBytes) {
        std::vector<std::uint8_t> profile(iccSize);
        if (heif_image_handle_get_raw_color_profile(handle, profile.data()).code == heif_error_Ok)
            return describeIcc(std::move(profile));
    }
    heif_color_profile_nclx* raw = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &raw).code != heif_error_Ok || raw == nullptr)
        return {};
    const std::unique_ptr<heif_color_profile_nclx, NclxFree> nclx(raw);
    const Primaries primaries = nclx->color_primaries == heif_color_primaries_unspecified
        ? kSrgbPrimaries
        : Primaries { { nclx->color_primary_white_x, nclx->color_primary_white_y },
              { nclx->color_primary_red_x, nclx->color_primary_red_y },
              { nclx->color_primary_green_x, nclx->color_primary_green_y },
              { nclx->color_primary_blue_x, nclx->color_primary_blue_y } };
    return describeNclx(primaries, int(nclx->transfer_characteristics));
}

// libheif's picture, a row at a time into the sink.
int handRows(heif_image* image, PixelLayout layout, const ColourDescription& colours, RowSink& sink)
{
    int stride = 0;
    std::uint8_t* rows = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    if (rows == nullptr || stride <= 0)
        return kImgLibUnsupported;
    if (const int error = sink.begin({ width, height, layout }); error != kImgLibNoError)
        return error;
    sink.describeColours(colours);
    for (int y = 0; y < height; ++y)
        sink.putRow(y, rows + std::size_t(stride) * std::size_t(y));
    return kImgLibNoError;
}

} // namespace

bool recognisesHeif(PictureSource& source)
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // libheif's check reads the file-type box, whose brands may run past the
    // first bytes.
    if (source.headSize() < kFileTypeBytes || source.wholeFile(data, size) != kImgLibNoError)
        return false;
    return heif_check_filetype(data, int(std::min<std::size_t>(size, INT_MAX)))
        == heif_filetype_yes_supported;
}

int readHeif(PictureSource& source, RowSink& sink)
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (const int error = source.wholeFile(data, size); error != kImgLibNoError)
        return error;
    const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context)
        return kImgLibOutOfMemory;
    // The tiles decoded at once are part of the working memory checked.
    heif_context_set_max_decoding_threads(context.get(), kHeifTilesInFlight);
    // libheif's own limit on a claimed width or height (32768 unless told)
    // is the library's; the budget checks below bound the rest.
    heif_context_set_maximum_image_size_limit(context.get(), int(kImgLibMaxDimension));
    std::unique_ptr<heif_image_handle, HandleRelease> handle;
    if (const int error = openPrimary(context.get(), data, size, handle); error != kImgLibNoError)
        return error;
    const bool hasAlpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    std::unique_ptr<heif_image, ImageRelease> image;
    if (const int error = decode(handle.get(), hasAlpha, image); error != kImgLibNoError)
        return error;
    const PixelLayout layout = !hasAlpha                 ? PixelLayout::rgb
        : heif_image_is_premultiplied_alpha(image.get()) ? PixelLayout::rgbaPremultiplied
                                                         : PixelLayout::rgbaStraight;
    return handRows(image.get(), layout, heifColours(handle.get()), sink);
}

} // namespace imglib
