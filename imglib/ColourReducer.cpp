#include "imglib/ColourReducer.h"

#include <memory>
#include <vector>

#include <libimagequant.h>

namespace imglib {

namespace {

constexpr unsigned kIndexedBits = 8;
constexpr unsigned kTrueColourBits = 32;
constexpr unsigned char kOpaque = 255;
constexpr float kFullDither = 1.0f;
constexpr float kNoDither = 0.0f;
constexpr double kDefaultGamma = 0.0;

struct AttrRelease {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct ImageRelease {
    void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct ResultRelease {
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

// Hands the quantiser the block's rows top-down as RGBA, whatever its depth.
void rowAsRgba(liq_color rowOut[], int row, int width, void* user)
{
    const auto* dib = static_cast<const PackedDib*>(user);
    const std::size_t stride = dibRowStride(dib);
    const std::uint8_t* source = dibPixels(dib) + stride * std::size_t(dib->header.biHeight - 1 - row);
    const RgbQuad* table = dibColourTable(dib);
    for (int x = 0; x < width; ++x) {
        if (dib->header.biBitCount == kIndexedBits) {
            const RgbQuad& entry = table[source[x]];
            rowOut[x] = { entry.rgbRed, entry.rgbGreen, entry.rgbBlue, kOpaque };
        } else {
            const std::uint8_t* pixel = source + 4 * std::size_t(x);
            rowOut[x] = { pixel[2], pixel[1], pixel[0], kOpaque };
        }
    }
}

int liqError(liq_error error)
{
    return error == LIQ_OUT_OF_MEMORY ? kImgLibOutOfMemory : kImgLibBadArgument;
}

int writeReduced(liq_result* result, liq_image* image, const PackedDib* dib, DibPtr& out)
{
    const liq_palette* palette = liq_get_palette(result);
    DibPtr reduced;
    const DibShape shape { dib->header.biWidth, dib->header.biHeight, kIndexedBits, palette->count };
    if (const int error = makeDib(shape, reduced); error != kImgLibNoError)
        return error;
    auto* table = reinterpret_cast<RgbQuad*>(
        reinterpret_cast<std::uint8_t*>(reduced.get()) + sizeof(BitmapInfoHeader));
    for (unsigned i = 0; i < palette->count; ++i)
        table[i] = { palette->entries[i].b, palette->entries[i].g, palette->entries[i].r, 0 };
    const std::size_t stride = dibRowStride(reduced.get());
    std::vector<unsigned char*> rows(std::size_t(shape.height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = dibPixels(reduced.get()) + stride * (rows.size() - 1 - y);
    if (const liq_error error = liq_write_remapped_image_rows(result, image, rows.data()); error != LIQ_OK)
        return liqError(error);
    out = std::move(reduced);
    return kImgLibNoError;
}

} // namespace

int reduceColours(const PackedDib* dib, unsigned colours, bool dither, DibPtr& out)
{
    const unsigned bits = dib->header.biBitCount;
    if ((bits != kIndexedBits && bits != kTrueColourBits)
        || (bits == kIndexedBits && dib->header.biClrUsed == 0))
        return kImgLibBadArgument;
    const std::unique_ptr<liq_attr, AttrRelease> attr(liq_attr_create());
    if (!attr)
        return kImgLibOutOfMemory;
    if (liq_set_max_colors(attr.get(), int(colours)) != LIQ_OK)
        return kImgLibBadArgument;
    const std::unique_ptr<liq_image, ImageRelease> image(liq_image_create_custom(attr.get(), rowAsRgba,
        const_cast<PackedDib*>(dib), dib->header.biWidth, dib->header.biHeight, kDefaultGamma));
    if (!image)
        return kImgLibOutOfMemory;
    liq_result* raw = nullptr;
    if (const liq_error error = liq_image_quantize(image.get(), attr.get(), &raw); error != LIQ_OK)
        return liqError(error);
    const std::unique_ptr<liq_result, ResultRelease> result(raw);
    liq_set_dithering_level(result.get(), dither ? kFullDither : kNoDither);
    return writeReduced(result.get(), image.get(), dib, out);
}

} // namespace imglib
