/*
 * Reduces a packed 8- or 32-bit block to an 8-bit one with a colour table, using libimagequant.
 * Two images view the same source block: a coarse grid from which the palette is chosen, and the
 * whole picture, which is then mapped to that palette. Both fetch their pixels through a row
 * callback, so the source block and both views must outlive the images. The new block is handed
 * out only after the remapping has succeeded.
 */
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
// The palette is chosen from at most about this many pixels, taken on an even
// grid, so choosing it costs the same for a picture of any size; mapping every
// pixel to it is what grows with the size.
constexpr std::int64_t kSamplePixels = std::int64_t(1) << 20;

struct AttrRelease {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct ImageRelease {
    void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct ResultRelease {
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

// A view of a block for the quantiser: every `step`-th pixel of every
// `step`-th row, top-down, as RGBA whatever the block's depth.
struct BlockView {
    const PackedDib* dib;
    int step;
};

void rowAsRgba(liq_color rowOut[], int row, int width, void* user)
{
    const auto* view = static_cast<const BlockView*>(user);
    const PackedDib* dib = view->dib;
    const std::size_t stride = dibRowStride(dib);
    // Rows are stored bottom-up, so view row 0 is the last stored row: with height 10 and step 3,
    // view rows 0 to 3 read stored rows 9, 6, 3 and 0.
    const std::uint8_t* source
        = dibPixels(dib) + stride * std::size_t(dib->header.biHeight - 1 - row * view->step);
    const RgbQuad* table = dibColourTable(dib);
    for (int x = 0; x < width; ++x) {
        const std::size_t at = std::size_t(x) * std::size_t(view->step);
        if (dib->header.biBitCount == kIndexedBits) {
            const RgbQuad& entry = table[source[at]];
            rowOut[x] = { entry.rgbRed, entry.rgbGreen, entry.rgbBlue, kOpaque };
        } else {
            const std::uint8_t* pixel = source + 4 * at;
            rowOut[x] = { pixel[2], pixel[1], pixel[0], kOpaque };
        }
    }
}

int sampleStep(const PackedDib* dib)
{
    const std::int64_t pixels = std::int64_t(dib->header.biWidth) * dib->header.biHeight;
    int step = 1;
    // For 4000 x 3000, step 3 still leaves 1333333 pixels and step 4 leaves 750000, so 4 is taken;
    // a picture within the limit keeps step 1.
    while (pixels / (std::int64_t(step) * step) > kSamplePixels)
        ++step;
    return step;
}

// The image keeps the address of `view` for later callbacks, so the caller must keep that object
// alive and in place.
liq_image* imageOf(liq_attr* attr, BlockView& view)
{
    // Rounding up keeps at least one column and still ends inside the row: width 10 with step 4
    // gives 3 columns, read at 0, 4 and 8.
    const int width = (view.dib->header.biWidth + view.step - 1) / view.step;
    const int height = (view.dib->header.biHeight + view.step - 1) / view.step;
    return liq_image_create_custom(attr, rowAsRgba, &view, width, height, kDefaultGamma);
}

int liqError(liq_error error)
{
    return error == LIQ_OUT_OF_MEMORY ? kImgLibOutOfMemory : kImgLibBadArgument;
}

int writeReduced(liq_result* result, liq_image* image, const PackedDib* dib, DibPtr& out)
{
    const liq_palette* palette = liq_get_palette(result);
    DibPtr reduced;
    // The table gets as many entries as the palette really has, which may be fewer than were asked
    // for.
    const DibShape shape { dib->header.biWidth, dib->header.biHeight, kIndexedBits, palette->count };
    if (const int error = makeDib(shape, reduced); error != kImgLibNoError)
        return error;
    auto* table = reinterpret_cast<RgbQuad*>(
        reinterpret_cast<std::uint8_t*>(reduced.get()) + sizeof(BitmapInfoHeader));
    for (unsigned i = 0; i < palette->count; ++i)
        table[i] = { palette->entries[i].b, palette->entries[i].g, palette->entries[i].r, 0 };
    const std::size_t stride = dibRowStride(reduced.get());
    std::vector<unsigned char*> rows(std::size_t(shape.height));
    // The remapper writes top-down into a bottom-up block, so the pointers run backwards: for
    // height 3 they name stored rows 2, 1 and 0.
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
    // An 8-bit block without table entries has no colours for its indices to name.
    if ((bits != kIndexedBits && bits != kTrueColourBits)
        || (bits == kIndexedBits && dib->header.biClrUsed == 0))
        return kImgLibBadArgument;
    const std::unique_ptr<liq_attr, AttrRelease> attr(liq_attr_create());
    if (!attr)
        return kImgLibOutOfMemory;
    if (liq_set_max_colors(attr.get(), int(colours)) != LIQ_OK)
        return kImgLibBadArgument;
    // Declared before the images that point at them, so that they are destroyed after them.
    BlockView whole { dib, 1 };
    BlockView sample { dib, sampleStep(dib) };
    const std::unique_ptr<liq_image, ImageRelease> image(imageOf(attr.get(), whole));
    const std::unique_ptr<liq_image, ImageRelease> sampled(imageOf(attr.get(), sample));
    if (!image || !sampled)
        return kImgLibOutOfMemory;
    liq_result* raw = nullptr;
    if (const liq_error error = liq_image_quantize(sampled.get(), attr.get(), &raw); error != LIQ_OK)
        return liqError(error);
    const std::unique_ptr<liq_result, ResultRelease> result(raw);
    liq_set_dithering_level(result.get(), dither ? kFullDither : kNoDither);
    return writeReduced(result.get(), image.get(), dib, out);
}

} // namespace imglib
