/*
 * Makes ICC profiles with lcms2 and puts them, or PNG's own colour chunks, into picture files for
 * tests of colour handling. The profile makers return serialised bytes, which the JPEG, PNG and
 * WebP functions embed; JPEG and PNG files are spliced at a fixed offset without re-encoding,
 * while WebP is encoded here and assembled by libwebpmux. convertedByLcms computes the expected
 * sRGB pixels from the same profile bytes, so a decoder's result can be compared with it.
 */
#include "ColourFixtures.h"

#include <QByteArray>
#include <cmath>
#include <memory>
#include <stdexcept>

#include <lcms2.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace imglib_test {

namespace {

constexpr cmsCIExyY kD65 { 0.3127, 0.3290, 1.0 };
// The 8-byte signature, then the IHDR chunk: 4 bytes of length, 4 of type, 13 of data and 4 of
// CRC. Inserting at 33 puts colour chunks ahead of the palette and image data, as PNG requires.
constexpr std::size_t kPngSignatureAndHeader = 8 + 25;
// PNG stores chromaticities as integers in units of 1/100000, so 0.3127 becomes 31270.
constexpr double kChrmUnit = 100000.0;

struct ProfileClose {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

// Saves in two passes: with no buffer lcms2 only reports the size, then it fills a buffer of that
// size. A null profile throws here, so the makers pass on their result unchecked.
Bytes saved(const Profile& profile)
{
    if (!profile)
        throw std::runtime_error("lcms2 could not make the fixture's profile");
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile.get(), nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile.get(), bytes.data(), &size);
    return bytes;
}

// Takes over `curve` and frees it, once although it serves all three channels, so callers hand in
// a newly built one. The profile keeps its own copy, which is why freeing before saving is fine.
Bytes rgbProfile(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve)
{
    cmsToneCurve* curves[3] = { curve, curve, curve };
    Profile profile(cmsCreateRGBProfile(&kD65, &primaries, curves));
    cmsFreeToneCurve(curve);
    return saved(profile);
}

cmsToneCurve* srgbCurve()
{
    // In lcms2's order g, a, b, c, d for type 4: (a * x + b)^g from d upwards and c * x below it.
    // An input of 1.0 gives (1.055 / 1.055)^2.4 = 1.
    const double parameters[] = { 2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045 };
    return cmsBuildParametricToneCurve(nullptr, 4, parameters);
}

void putBe32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

// `at` must not exceed the file's size; it is not checked.
Bytes insertedAt(const Bytes& file, std::size_t at, const Bytes& chunk)
{
    Bytes out(file.begin(), file.begin() + std::ptrdiff_t(at));
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), file.begin() + std::ptrdiff_t(at), file.end());
    return out;
}

} // namespace

Bytes displayP3Profile()
{
    return rgbProfile({ { 0.680, 0.320, 1.0 }, { 0.265, 0.690, 1.0 }, { 0.150, 0.060, 1.0 } }, srgbCurve());
}

// The primaries are sRGB's, so it is the straight curve that sets this profile apart.
Bytes linearProfile()
{
    return rgbProfile(
        { { 0.64, 0.33, 1.0 }, { 0.30, 0.60, 1.0 }, { 0.15, 0.06, 1.0 } }, cmsBuildGamma(nullptr, 1.0));
}

Bytes srgbProfile()
{
    return saved(Profile(cmsCreate_sRGBProfile()));
}

Bytes greyGamma22Profile()
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    Profile profile(cmsCreateGrayProfile(&kD65, curve));
    cmsFreeToneCurve(curve);
    return saved(profile);
}

Bytes corruptProfile()
{
    // The tag table claims far more tags than the bytes hold.
    Bytes bytes = displayP3Profile();
    // Leaves the 128-byte ICC header, the 4-byte tag count and 28 bytes of table, room for two
    // entries of 12 bytes.
    bytes.resize(160);
    // The highest byte of the big-endian tag count, which now reads as more than two billion.
    bytes[128] = 0x7F;
    return bytes;
}

QImage colourPatches()
{
    static constexpr QRgb kColours[kPatchCount] = { 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFC04020u,
        0xFF208040u, 0xFF808080u, 0xFF202020u, 0xFFE0E0F0u };
    QImage image(kPatchSize * kPatchCount, kPatchSize, QImage::Format_RGB32);
    for (int i = 0; i < kPatchCount; ++i)
        for (int y = 0; y < kPatchSize; ++y)
            for (int x = 0; x < kPatchSize; ++x)
                image.setPixel(i * kPatchSize + x, y, kColours[i]);
    // Patch i fills columns i * kPatchSize to (i + 1) * kPatchSize - 1 over the full height.
    return image;
}

QImage convertedByLcms(const QImage& pixels, const Bytes& profile, bool grey)
{
    Profile source(cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size())));
    Profile srgb(cmsCreate_sRGBProfile());
    cmsHTRANSFORM transform = cmsCreateTransform(
        source.get(), grey ? TYPE_GRAY_8 : TYPE_RGB_8, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    if (transform == nullptr)
        throw std::runtime_error("lcms2 could not convert the fixture");
    QImage out = pixels.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = out.pixel(x, y);
            const std::uint8_t in[3]
                = { std::uint8_t(qRed(pixel)), std::uint8_t(qGreen(pixel)), std::uint8_t(qBlue(pixel)) };
            std::uint8_t result[3] = {};
            // For a grey profile the transform reads one byte per pixel, and in + 1 points it at
            // the green sample.
            cmsDoTransform(transform, grey ? in + 1 : in, result, 1);
            out.setPixel(x, y, qRgb(result[0], result[1], result[2]));
        }
    cmsDeleteTransform(transform);
    return out;
}

Bytes withJpegIcc(const Bytes& jpeg, const Bytes& profile, std::size_t chunkBytes)
{
    static constexpr char kSignature[] = "ICC_PROFILE";
    // Rounds up: 1000 bytes in chunks of 400 make 3 segments of 400, 400 and 200. `chunkBytes`
    // must be at least 1 and at most 65519 to fit the segment length, and the count must stay
    // within 255 as it is stored in one byte. An empty profile gives no segments.
    const std::size_t count = (profile.size() + chunkBytes - 1) / chunkBytes;
    Bytes segments;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t begin = i * chunkBytes, length = std::min(chunkBytes, profile.size() - begin);
        // The length covers its own 2 bytes, the signature with its terminating zero (12), the 2
        // numbering bytes and the data, but not the FF E2 marker. A chunk of 400 gives 416,
        // written as 01 A0.
        const std::size_t segmentLength = 2 + sizeof kSignature + 2 + length;
        segments.insert(
            segments.end(), { 0xFF, 0xE2, std::uint8_t(segmentLength >> 8), std::uint8_t(segmentLength) });
        segments.insert(segments.end(), kSignature, kSignature + sizeof kSignature);
        // Segments are numbered from 1, each followed by the total, so a reader can put the
        // profile together.
        segments.push_back(std::uint8_t(i + 1));
        segments.push_back(std::uint8_t(count));
        segments.insert(segments.end(), profile.begin() + std::ptrdiff_t(begin),
            profile.begin() + std::ptrdiff_t(begin + length));
    }
    // Right after the two-byte start-of-image marker.
    return insertedAt(jpeg, 2, segments);
}

Bytes withPngIcc(const Bytes& png, const Bytes& profile)
{
    // qCompress puts the length in front of a zlib stream.
    const QByteArray compressed = qCompress(profile.data(), int(profile.size())).mid(4);
    // A profile name, the zero that ends it, and compression method 0, which stands for zlib.
    Bytes body { 'f', 'i', 'x', 't', 'u', 'r', 'e', 0, 0 };
    body.insert(body.end(), compressed.begin(), compressed.end());
    Bytes chunk;
    appendPngChunk(chunk, "iCCP", body);
    return insertedAt(png, kPngSignatureAndHeader, chunk);
}

Bytes withPngColourChunks(const Bytes& png, bool srgb, std::uint32_t gama, const std::vector<double>& chrm)
{
    Bytes chunks;
    if (srgb)
        appendPngChunk(chunks, "sRGB", { 0 });
    if (gama != 0) {
        Bytes body;
        // Written as given, already in PNG's units of 1/100000, whereas the chromaticities below
        // are scaled here.
        putBe32(body, gama);
        appendPngChunk(chunks, "gAMA", body);
    }
    if (!chrm.empty()) {
        Bytes body;
        // Values go out in the order given; cHRM expects eight, x and y for white, red, green and
        // blue.
        for (const double value : chrm)
            putBe32(body, std::uint32_t(std::lround(value * kChrmUnit)));
        appendPngChunk(chunks, "cHRM", body);
    }
    return insertedAt(png, kPngSignatureAndHeader, chunks);
}

Bytes encodeWebpWithIcc(const QImage& image, const Bytes& profile)
{
    // On a little-endian machine RGB32 lies in memory as B, G, R and a filler byte, the order the
    // BGRA encoder reads.
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessBGRA(
        source.constBits(), source.width(), source.height(), int(source.bytesPerLine()), &encoded);
    if (size == 0)
        throw std::runtime_error("libwebp could not encode the fixture");
    WebPMux* mux = WebPMuxNew();
    const WebPData still { encoded, size };
    const WebPData icc { profile.data(), profile.size() };
    WebPData out { nullptr, 0 };
    // The steps stop at the first failure, and an empty profile skips the ICCP chunk. The result
    // is kept in `made` so that the mux and the encoded data are released before anything is
    // thrown.
    const bool made = WebPMuxSetImage(mux, &still, 1) == WEBP_MUX_OK
        && (profile.empty() || WebPMuxSetChunk(mux, "ICCP", &icc, 1) == WEBP_MUX_OK)
        && WebPMuxAssemble(mux, &out) == WEBP_MUX_OK;
    WebPMuxDelete(mux);
    WebPFree(encoded);
    if (!made)
        throw std::runtime_error("libwebpmux could not assemble the fixture");
    // Copied out because the assembled data belongs to libwebp and is released on the next line.
    Bytes bytes(out.bytes, out.bytes + out.size);
    WebPDataClear(&out);
    return bytes;
}

} // namespace imglib_test
