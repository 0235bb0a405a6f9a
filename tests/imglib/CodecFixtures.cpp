/*
 * Makes picture files in memory for the decoder tests, from QImages, from bare numbers or by
 * altering files made earlier. The HEIF and JPEG XL encoders both flatten their picture through
 * rgbSamples, hand it to the library, and collect the compressed bytes in a growing buffer. The
 * two functions that rewrite claimed sizes work on the output of encodeHeif and leave its coded
 * data alone, so header and content disagree on purpose. Library failures surface as
 * std::runtime_error through the check overloads. Nothing is shared between calls, so fixtures can
 * be made in any order.
 */
#include "CodecFixtures.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <jxl/encode.h>
#include <libheif/heif.h>

namespace imglib_test {

namespace {

// Lossy, so decoded colours drift a little; the HEIF tests allow 12 levels per channel for that.
constexpr int kHeifQuality = 90;

void check(const heif_error& error)
{
    if (error.code != heif_error_Ok)
        throw std::runtime_error(std::string("libheif: ") + error.message);
}

// Any status but success throws, including a request for more output room, so encodeJxl has to
// settle that request in its loop before it calls this.
void check(JxlEncoderStatus status)
{
    if (status != JXL_ENC_SUCCESS)
        throw std::runtime_error("libjxl could not encode the fixture");
}

// These deleters tie each library handle to a unique_ptr, so that a check that throws halfway
// through an encoder still releases what was made before it.
struct HeifContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HeifEncoderRelease {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct HeifOptionsFree {
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
};
struct JxlEncoderFree {
    void operator()(JxlEncoder* encoder) const { JxlEncoderDestroy(encoder); }
};

// R, G, B(, A) samples of `image`, top row first, tightly packed.
Bytes rgbSamples(const QImage& image, bool alpha)
{
    Bytes samples;
    // The width is widened before multiplying, so the product is computed in std::size_t rather
    // than int.
    samples.reserve(std::size_t(image.width()) * image.height() * (alpha ? 4 : 3));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            samples.insert(samples.end(),
                { std::uint8_t(qRed(pixel)), std::uint8_t(qGreen(pixel)), std::uint8_t(qBlue(pixel)) });
            if (alpha)
                samples.push_back(std::uint8_t(qAlpha(pixel)));
        }
    return samples;
}

// `image` with each colour sample multiplied by its alpha (rounded), kept in
// a straight-alpha image so that nothing divides them again.
QImage withColoursTimesAlpha(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Adding 127, half of 255 rounded down, before the division rounds to the nearest level: 240
    // at alpha 128 gives (30720 + 127) / 255 = 120. An alpha of 255 leaves the sample as it is,
    // and 0 makes it black.
    const auto times = [](int sample, int alpha) { return (sample * alpha + 127) / 255; };
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = out.pixel(x, y);
            const int a = qAlpha(pixel);
            out.setPixel(
                x, y, qRgba(times(qRed(pixel), a), times(qGreen(pixel), a), times(qBlue(pixel), a), a));
        }
    return out;
}

std::unique_ptr<heif_image, HeifImageRelease> heifImage(const QImage& image, bool alpha)
{
    heif_image* raw = nullptr;
    check(heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &raw));
    // Owned before the plane is added, since that check may throw.
    std::unique_ptr<heif_image, HeifImageRelease> made(raw);
    check(heif_image_add_plane(made.get(), heif_channel_interleaved, image.width(), image.height(), 8));
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(made.get(), heif_channel_interleaved, &stride);
    const Bytes samples = rgbSamples(image, alpha);
    const std::size_t rowBytes = std::size_t(image.width()) * (alpha ? 4 : 3);
    // Rows are copied one at a time because libheif may pad its rows: the plane advances by
    // `stride`, the packed samples by rowBytes, which is 192 for 64 RGB pixels.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(plane + std::size_t(stride) * y, samples.data() + rowBytes * y, rowBytes);
    return made;
}

// The write callback given to heif_context_write, whose last argument arrives here as `userdata`
// and must point to a Bytes. Appending keeps the pieces in order however many calls the data comes
// in.
heif_error appendBytes(heif_context*, const void* data, std::size_t size, void* userdata)
{
    auto* out = static_cast<Bytes*>(userdata);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return heif_error { heif_error_Ok, heif_suberror_Unspecified, "" };
}

// Overwrites `bytes` bytes in place, most significant first, without changing the length: 12000 in
// two bytes becomes 2E E0. Higher bits that do not fit are dropped, and a position past the end
// throws std::out_of_range.
void putBigEndian(Bytes& out, std::size_t at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.at(at + std::size_t(i)) = std::uint8_t(value >> (8 * (bytes - 1 - i)));
}

// Packs bits least significant first, as JPEG XL's headers are read.
class BitWriter {
public:
    // Appends the lowest `bits` bits of `value`, at most 32, right after those already written. On
    // a byte boundary, a 0 in one bit and then a 2 in two bits set only bit 2 of the new byte,
    // giving 0x04.
    void put(std::uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++count_) {
            // A fresh zero byte starts at each multiple of eight bits, so back() exists from the
            // first bit on and unused bits of the last byte stay zero.
            if (count_ % 8 == 0)
                bytes_.push_back(0);
            bytes_.back() |= std::uint8_t(((value >> i) & 1u) << (count_ % 8));
        }
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
    // Bits written so far; the remainder modulo 8 is the next free position in the last byte.
    int count_ = 0;
};

} // namespace

Bytes encodeHeif(const QImage& image, HeifCodec codec, int orientation, bool premultiplied, int nclxPrimaries)
{
    const bool alpha = image.hasAlphaChannel();
    const std::unique_ptr<heif_context, HeifContextFree> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    check(heif_context_get_encoder_for_format(
        context.get(), codec == HeifCodec::hevc ? heif_compression_HEVC : heif_compression_AV1, &rawEncoder));
    const std::unique_ptr<heif_encoder, HeifEncoderRelease> encoder(rawEncoder);
    check(heif_encoder_set_lossy_quality(encoder.get(), kHeifQuality));
    const std::unique_ptr<heif_encoding_options, HeifOptionsFree> options(heif_encoding_options_alloc());
    // libheif numbers its orientations as EXIF does, so a cast is enough. The samples are not
    // turned here: the caller passes the picture as stored.
    options->image_orientation = heif_orientation(orientation);
    const auto source = heifImage(premultiplied ? withColoursTimesAlpha(image) : image, alpha);
    // The flag only declares how the samples are to be read. The multiplication itself has to be
    // done beforehand, by withColoursTimesAlpha.
    heif_image_set_premultiplied_alpha(source.get(), premultiplied ? 1 : 0);
    // With 0 the source gets no nclx profile and the option about writing it keeps libheif's
    // default.
    if (nclxPrimaries != 0) {
        heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
        check(heif_nclx_color_profile_set_color_primaries(nclx, std::uint16_t(nclxPrimaries)));
        check(heif_nclx_color_profile_set_transfer_characteristics(
            nclx, heif_transfer_characteristic_IEC_61966_2_1));
        check(heif_nclx_color_profile_set_matrix_coefficients(nclx, heif_matrix_coefficients_ITU_R_BT_601_6));
        nclx->full_range_flag = 1;
        const heif_error set = heif_image_set_nclx_color_profile(source.get(), nclx);
        heif_nclx_color_profile_free(nclx);
        check(set);
        // libheif leaves an HEVC file's box out unless told.
        options->macOS_compatibility_workaround_no_nclx_profile = 0;
    }
    check(heif_context_encode_image(context.get(), source.get(), encoder.get(), options.get(), nullptr));
    Bytes out;
    // The 1 is the version of libheif's writer interface, not a count.
    heif_writer writer { 1, appendBytes };
    check(heif_context_write(context.get(), &writer, &out));
    return out;
}

Bytes withHeifSize(const Bytes& heif, std::uint32_t width, std::uint32_t height)
{
    // The array also holds a terminating zero, which the file does not have after the name; the
    // search therefore stops at kIspe + 4.
    static constexpr char kIspe[] = "ispe";
    Bytes out = heif;
    bool found = false;
    // Each box type is followed by version and flags (4 bytes), then width
    // and height.
    for (auto at = out.begin(); (at = std::search(at, out.end(), kIspe, kIspe + 4)) != out.end(); at += 4) {
        // Counted from the start of the name: 4 bytes of name and 4 of version and flags put the
        // width at 8 and the height at 12. Overwriting in place never reallocates, so the iterator
        // `at` stays valid for the next search.
        putBigEndian(out, std::size_t(at - out.begin()) + 8, width, 4);
        putBigEndian(out, std::size_t(at - out.begin()) + 12, height, 4);
        found = true;
    }
    if (!found)
        throw std::runtime_error("no ispe property in the HEIF fixture");
    return out;
}

Bytes withHeifCanvas(const Bytes& heif, std::uint16_t width, std::uint16_t height)
{
    static constexpr char kIdat[] = "idat";
    // Only the first match is used, and the grid descriptor is taken to start right behind the
    // name.
    const auto found = std::search(heif.begin(), heif.end(), kIdat, kIdat + 4);
    if (found == heif.end())
        throw std::runtime_error("no grid descriptor in the HEIF fixture");
    // Version, flags (16-bit fields), rows and columns, then the size.
    Bytes out = heif;
    putBigEndian(out, std::size_t(found - heif.begin()) + 8, width, 2);
    putBigEndian(out, std::size_t(found - heif.begin()) + 10, height, 2);
    return out;
}

Bytes encodeJxl(const QImage& image, int orientation, bool container, bool grey, const Bytes& icc)
{
    // A grey file carries no alpha, even when the image has some; the sample layout below relies
    // on that.
    const bool alpha = image.hasAlphaChannel() && !grey;
    const std::unique_ptr<JxlEncoder, JxlEncoderFree> encoder(JxlEncoderCreate(nullptr));
    check(JxlEncoderUseContainer(encoder.get(), container ? JXL_TRUE : JXL_FALSE));
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = std::uint32_t(image.width());
    info.ysize = std::uint32_t(image.height());
    info.bits_per_sample = 8;
    info.num_color_channels = grey ? 1 : 3;
    info.alpha_bits = alpha ? 8 : 0;
    info.num_extra_channels = alpha ? 1 : 0;
    // Lossless coding needs the samples kept in their own colour space instead of being converted
    // to libjxl's internal XYB.
    info.uses_original_profile = JXL_TRUE;
    info.orientation = JxlOrientation(orientation);
    // Has to come before the colour encoding or ICC profile, which libjxl accepts only once the
    // basic info is set.
    check(JxlEncoderSetBasicInfo(encoder.get(), &info));
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, grey ? JXL_TRUE : JXL_FALSE);
    check(icc.empty() ? JxlEncoderSetColorEncoding(encoder.get(), &colour)
                      : JxlEncoderSetICCProfile(encoder.get(), icc.data(), icc.size()));
    // The settings belong to the encoder and go with it, so they need no deleter.
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    check(JxlEncoderSetFrameLossless(settings, JXL_TRUE));
    Bytes samples = rgbSamples(image, alpha);
    // Keeps the green sample of each pixel, packing in place: sample 0 comes from 1, sample 1 from
    // 4, sample 2 from 7. Reading runs ahead of writing, so nothing is overwritten before it is
    // used.
    if (grey) {
        for (std::size_t i = 0; i < samples.size() / 3; ++i)
            samples[i] = samples[3 * i + 1];
        samples.resize(samples.size() / 3);
    }
    const JxlPixelFormat format { grey ? 1u : alpha ? 4u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0 };
    check(JxlEncoderAddImageFrame(settings, &format, samples.data(), samples.size()));
    // Marks the frame just added as the last one, so that the encoder can finish the file.
    JxlEncoderCloseInput(encoder.get());
    Bytes out(4096);
    std::uint8_t* next = out.data();
    std::size_t room = out.size();
    JxlEncoderStatus status;
    while ((status = JxlEncoderProcessOutput(encoder.get(), &next, &room)) == JXL_ENC_NEED_MORE_OUTPUT) {
        // Resizing may move the buffer, so the write position is kept as an offset and `next` is
        // rebuilt from it. A full 4096-byte buffer grows to 8192 with 4096 free.
        const std::size_t used = std::size_t(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + used;
        room = out.size() - used;
    }
    check(status);
    // Cuts off the part of the buffer the encoder did not fill.
    out.resize(std::size_t(next - out.data()));
    return out;
}

Bytes jxlClaiming(std::uint32_t width, std::uint32_t height)
{
    BitWriter bits;
    // FF 0A is the signature that opens a bare codestream.
    bits.put(0xFF, 8);
    bits.put(0x0A, 8);
    bits.put(0, 1); // not a small size
    bits.put(2, 2); // the height in 18 bits
    // Sizes are stored less one, so 30000 goes in as 29999 and 2^18 just fits in 18 bits. A size
    // of 0 cannot be expressed.
    bits.put(height - 1, 18);
    bits.put(0, 3); // no fixed aspect ratio: the width follows
    bits.put(2, 2);
    bits.put(width - 1, 18);
    bits.put(1, 1); // all image metadata default
    return bits.bytes();
}

Bytes svgQuadrants(int viewWidth, int viewHeight, const std::string& width, const std::string& height)
{
    const std::string w = std::to_string(viewWidth), h = std::to_string(viewHeight);
    // Dividing by 2.0 keeps the half of an odd size: 5 gives "2.500000".
    const std::string halfW = std::to_string(viewWidth / 2.0), halfH = std::to_string(viewHeight / 2.0);
    std::string svg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + w
        + " " + h + "\"";
    if (!width.empty())
        svg += " width=\"" + width + "\"";
    if (!height.empty())
        svg += " height=\"" + height + "\"";
    svg += ">\n";
    const auto rect = [&](const std::string& x, const std::string& y, const char* fill) {
        svg += "<rect x=\"" + x + "\" y=\"" + y + "\" width=\"" + halfW + "\" height=\"" + halfH
            + "\" fill=\"" + fill + "\"/>\n";
    };
    rect("0", "0", "#ff0000");
    rect(halfW, "0", "#00ff00");
    rect("0", halfH, "#0000ff");
    rect(halfW, halfH, "#ffff00");
    svg += "</svg>\n";
    return Bytes(svg.begin(), svg.end());
}

Bytes firstHalf(const Bytes& bytes)
{
    // Rounds down, so 5 bytes leave 2 and a single byte leaves none.
    return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2));
}

} // namespace imglib_test
