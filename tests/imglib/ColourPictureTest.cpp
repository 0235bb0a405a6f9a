/*
 * Decodes whole picture files twice, once with colour management off and once with it on, and
 * compares the two blocks. The unmanaged block supplies the samples that lcms2 converts
 * independently into the expected colours, so loss from lossy encoding or palette reduction is not
 * mistaken for a colour error. Pictures in another colour space must match that result within one
 * level and also differ clearly from the raw samples. Untagged, sRGB and broken-profile pictures
 * must give identical blocks both ways.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <string>
#include <vector>

#include <turbojpeg.h>

#include "CodecFixtures.h"
#include "ColourFixtures.h"
#include "DibTestSupport.h"

using namespace imglib_test;

namespace {

// Given to encodeHeif for the HEIC and AVIF cases, which carry their colour space as an nclx code
// and are checked against the Display P3 profile.
constexpr int kDisplayP3Code = 12;
// A PNG gAMA chunk stores the encoding exponent times 100000, so 100000 is exponent 1.0, linear
// samples.
constexpr std::uint32_t kLinearGama = 100000;
// 45455 / 100000 is about 1 / 2.2, the value that usually accompanies sRGB pictures.
constexpr std::uint32_t kSrgbGama = 45455;

struct Decoded {
    imglib::DibPtr asDecoded; // colour management off
    imglib::DibPtr managed;
};

Decoded decodeBothWays(const ScratchDir& dir, const std::string& name, const Bytes& file)
{
    // Both reads use this one file, so a difference between the blocks can come only from the
    // colour setting.
    const auto path = dir.write(name, file);
    Decoded decoded;
    {
        // The inner scope ends the switched-off state before the managed read below; without it
        // both reads would be unmanaged.
        const ColourManagementOff off;
        decoded.asDecoded = readDib(path);
    }
    decoded.managed = readDib(path);
    return decoded;
}

// The blocks' pixel bytes, tables included.
bool sameBytes(const PackedDib* a, const PackedDib* b)
{
    // The sizes are compared first because the memcmp length is taken from `a` alone and must hold
    // for `b` too. Header, table and pixels lie in one run: a 64 by 8 picture at 32 bits has no
    // table and compares 40 + 0 + 2048 bytes.
    return a->header.biClrUsed == b->header.biClrUsed && a->header.biSizeImage == b->header.biSizeImage
        && std::memcmp(a, b, 40 + 4 * std::size_t(a->header.biClrUsed) + a->header.biSizeImage) == 0;
}

Bytes jpegOf(const QImage& image)
{
    // 4:4:4 keeps chroma at full resolution, so neighbouring patches do not bleed into each other
    // through subsampling.
    return encodeJpeg(image, 100, TJSAMP_444);
}

Bytes tiffWithIcc(const QImage& image, const Bytes& profile)
{
    QImage tagged = image;
    // setColorSpace only attaches the profile and leaves the samples unconverted, which is what a
    // wrongly skipped conversion would show.
    tagged.setColorSpace(QColorSpace::fromIccProfile(
        QByteArray(reinterpret_cast<const char*>(profile.data()), qsizetype(profile.size()))));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    tagged.save(&buffer, "TIFF");
    return Bytes(data.begin(), data.end());
}

// `profile` is what lcms2 converts from to get the expected colours. The gAMA and nclx files do
// not contain it; there it is the ICC equivalent of what the file states.
struct Tagged {
    std::string name;
    Bytes file;
    Bytes profile;
};

// Each format tagged with each profile: the patches come out as lcms2
// converts the picture's own decoded pixels, within one level.
TEST(ColourManagedPictures, TaggedPatchesComeOutAsLcmsConvertsThem)
{
    const QImage patches = colourPatches();
    std::vector<Tagged> cases;
    for (const auto& [profileName, profile] :
        { std::pair { "p3", displayP3Profile() }, std::pair { "linear", linearProfile() } }) {
        const std::string suffix = std::string("-") + profileName;
        cases.push_back({ "jpeg" + suffix + ".jpg", withJpegIcc(jpegOf(patches), profile), profile });
        // Chunks of 100 bytes spread the profile over several APP2 segments, so the reader has to
        // join them in order before it can use it.
        cases.push_back(
            { "jpeg-chain" + suffix + ".jpg", withJpegIcc(jpegOf(patches), profile, 100), profile });
        cases.push_back({ "png" + suffix + ".png", withPngIcc(encodePng(patches), profile), profile });
        cases.push_back({ "webp" + suffix + ".webp", encodeWebpWithIcc(patches, profile), profile });
        cases.push_back({ "jxl" + suffix + ".jxl", encodeJxl(patches, 1, false, false, profile), profile });
        cases.push_back({ "tiff" + suffix + ".tif", tiffWithIcc(patches, profile), profile });
    }
    // No cHRM chunk is written, so the reader has to assume sRGB primaries, as linearProfile has.
    cases.push_back({ "png-gama-linear.png", withPngColourChunks(encodePng(patches), false, kLinearGama),
        linearProfile() });
    cases.push_back({ "heic-nclx-p3.heic", encodeHeif(patches, HeifCodec::hevc, 1, false, kDisplayP3Code),
        displayP3Profile() });
    cases.push_back({ "avif-nclx-p3.avif", encodeHeif(patches, HeifCodec::av1, 1, false, kDisplayP3Code),
        displayP3Profile() });
    const ScratchDir dir;
    for (const Tagged& c : cases) {
        const Decoded decoded = decodeBothWays(dir, c.name, c.file);
        ASSERT_TRUE(decoded.asDecoded && decoded.managed) << c.name;
        const QImage raw = dibToImage(decoded.asDecoded.get());
        const QImage managed = dibToImage(decoded.managed.get());
        EXPECT_LE(maxChannelDifference(managed, convertedByLcms(raw, c.profile)), 1) << c.name;
        // Without this check, a decoder that ignored the profile could pass whenever the
        // conversion moved colours by no more than one level.
        EXPECT_GT(maxChannelDifference(managed, raw), 8) << c.name << ": the fixture must move colours";
    }
}

// A palette picture keeps its table, converted.
TEST(ColourManagedPictures, ColourTablesAreConverted)
{
    const QImage patches = colourPatches().convertToFormat(QImage::Format_Indexed8);
    const ScratchDir dir;
    const Decoded decoded
        = decodeBothWays(dir, "palette-p3.png", withPngIcc(encodePng(patches), displayP3Profile()));
    ASSERT_TRUE(decoded.asDecoded && decoded.managed);
    EXPECT_EQ(decoded.managed->header.biBitCount, 8u);
    // Converting the table entries instead of the pixels leaves the indices, the bit depth and the
    // number of colours as they were.
    EXPECT_EQ(decoded.managed->header.biClrUsed, decoded.asDecoded->header.biClrUsed);
    const QImage raw = dibToImage(decoded.asDecoded.get());
    EXPECT_LE(
        maxChannelDifference(dibToImage(decoded.managed.get()), convertedByLcms(raw, displayP3Profile())), 1);
    EXPECT_GT(maxChannelDifference(dibToImage(decoded.managed.get()), raw), 8);
}

// Untagged and sRGB-tagged pictures, and pictures whose profile is broken,
// are exactly what they were without colour management.
TEST(ColourManagedPictures, ControlsAndBrokenProfilesAreLeftExactlyAsDecoded)
{
    const QImage patches = colourPatches();
    const Bytes srgb = srgbProfile(), corrupt = corruptProfile();
    // An empty profile or a gAMA of 0 leaves that chunk out. In the srgb-chunk-over-p3 case both
    // chunks are present and the sRGB chunk must win, so the P3 profile has no effect.
    const std::vector<std::pair<std::string, Bytes>> cases = {
        { "plain.jpg", jpegOf(patches) },
        { "srgb.jpg", withJpegIcc(jpegOf(patches), srgb) },
        { "corrupt.jpg", withJpegIcc(jpegOf(patches), corrupt) },
        { "plain.png", encodePng(patches) },
        { "srgb-iccp.png", withPngIcc(encodePng(patches), srgb) },
        { "srgb-chunk.png", withPngColourChunks(encodePng(patches), true, 0) },
        { "srgb-chunk-over-p3.png",
            withPngColourChunks(withPngIcc(encodePng(patches), displayP3Profile()), true, 0) },
        { "gama-srgb.png", withPngColourChunks(encodePng(patches), false, kSrgbGama) },
        { "corrupt.png", withPngIcc(encodePng(patches), corrupt) },
        { "plain.webp", encodeWebpWithIcc(patches, {}) },
        { "srgb.webp", encodeWebpWithIcc(patches, srgb) },
        { "corrupt.webp", encodeWebpWithIcc(patches, corrupt) },
        { "plain.jxl", encodeJxl(patches) },
        { "srgb.jxl", encodeJxl(patches, 1, false, false, srgb) },
        { "plain.heic", encodeHeif(patches, HeifCodec::hevc) },
        { "plain.avif", encodeHeif(patches, HeifCodec::av1) },
        { "srgb.tif", tiffWithIcc(patches, srgb) },
    };
    const ScratchDir dir;
    for (const auto& [name, file] : cases) {
        const Decoded decoded = decodeBothWays(dir, name, file);
        ASSERT_TRUE(decoded.asDecoded && decoded.managed) << name;
        // No tolerance here: even an sRGB to sRGB conversion that shifted one sample by one level
        // would fail.
        EXPECT_TRUE(sameBytes(decoded.managed.get(), decoded.asDecoded.get())) << name;
    }
}

} // namespace
