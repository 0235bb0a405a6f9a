/*
 * Checks the choice and the arithmetic of colour conversion on bare pixel buffers, without
 * decoding a file. The describe functions turn ICC bytes, nclx values or PNG chunk values into a
 * ColourDescription; colourTransformFor takes that and a sample layout and gives a transform, or
 * null when the samples are to stay as decoded. A transform's apply rewrites the samples in place,
 * and the results are held against lcms2 used directly. The on/off switch and the screen profile
 * are process-wide, so the tests that ask for transforms run on a fixture that resets both.
 */
#include "imglib/ColourTransform.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include <lcms2.h>

#include "ColourFixtures.h"
#include "DibTestSupport.h"
#include "imglib/ColourProfile.h"

using namespace imglib_test;
using imglib::ColourDescription;
using imglib::colourTransformFor;
using imglib::describeIcc;
using imglib::describeNclx;
using imglib::describePngChunks;
using imglib::Primaries;
using imglib::TransformLayout;

namespace {

using Kind = ColourDescription::Kind;

// The pairs are x and y of white, red, green and blue, in that order.
constexpr Primaries kP3 { { 0.3127, 0.3290 }, { 0.680, 0.320 }, { 0.265, 0.690 }, { 0.150, 0.060 } };
constexpr Primaries kBt2020 { { 0.3127, 0.3290 }, { 0.708, 0.292 }, { 0.170, 0.797 }, { 0.131, 0.046 } };
const std::vector<double> kSrgbChrm { 0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06 };
const std::vector<double> kP3Chrm { 0.3127, 0.3290, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060 };

// The transform applied to a copy of `image`'s pixels, in the block's layout.
QImage applied(const imglib::ColourTransform& transform, const QImage& image)
{
    // bits() detaches the copy, so `image` keeps its pixels for later comparison. Format_RGB32
    // lies in memory as blue, green, red, 0xFF on little-endian machines, which is the bgrx
    // layout, and its rows have no padding, so width times height pixels form one run.
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    transform.apply(out.bits(), std::size_t(out.width()) * std::size_t(out.height()));
    return out;
}

// Restores the library's process-wide colour settings after a test.
class ColourSettings : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so a screen profile or a switched-off state
    // cannot leak into the next test.
    void TearDown() override
    {
        imglib::setColourManagement(true);
        imglib::setDisplayProfile({});
    }
};

// `gamma` is the decoding exponent, the reciprocal of the gAMA value, and 0 where the description
// carries no plain power curve.
struct PngCase {
    std::string name;
    bool srgb;
    bool iccp;
    // Optional because an absent gAMA chunk and one holding 0 are different inputs, though both
    // end up untagged.
    std::optional<std::uint32_t> gama;
    std::optional<Primaries> chrm;
    Kind kind;
    double gamma;
};

TEST(ColourDescription, PngChunksFollowThePngRules)
{
    const std::vector<std::uint8_t> icc = displayP3Profile();
    // The order of precedence is sRGB chunk, then iCCP, then gAMA with cHRM. A gAMA near 1/2.2
    // counts as sRGB only when the primaries are sRGB's or not given; with P3 primaries it stays a
    // power curve of 2.2. A gAMA of 0 has no reciprocal, so it says nothing about the colours.
    const PngCase cases[] = {
        { "nothing", false, false, std::nullopt, std::nullopt, Kind::untagged, 0 },
        { "sRGB chunk", true, false, std::nullopt, std::nullopt, Kind::srgb, 0 },
        { "sRGB wins over iCCP and gAMA", true, true, 100000u, kP3, Kind::srgb, 0 },
        { "iCCP wins over gAMA", false, true, 100000u, std::nullopt, Kind::icc, 0 },
        { "gAMA 1/2.2 alone", false, false, 45455u, std::nullopt, Kind::srgb, 0 },
        { "gAMA 1/2.2 as another writer rounds it", false, false, 45454u, imglib::kSrgbPrimaries, Kind::srgb,
            0 },
        { "gAMA 1/2.2 with P3 primaries", false, false, 45455u, kP3, Kind::parametric, 2.2 },
        { "linear", false, false, 100000u, std::nullopt, Kind::parametric, 1.0 },
        { "gAMA 1/1.8", false, false, 55556u, std::nullopt, Kind::parametric, 1.8 },
        { "gAMA 0", false, false, 0u, std::nullopt, Kind::untagged, 0 },
    };
    for (const PngCase& c : cases) {
        const ColourDescription description
            = describePngChunks(c.srgb, c.iccp ? &icc : nullptr, c.gama, c.chrm);
        EXPECT_EQ(description.kind, c.kind) << c.name;
        // The tolerance absorbs the rounding in the chunk's integer: 100000 / 55556 is 1.79999,
        // not exactly 1.8.
        EXPECT_NEAR(description.gamma, c.gamma, 0.001) << c.name;
    }
}

TEST(ColourDescription, NclxCurvesAndPrimaries)
{
    struct Case {
        std::string name;
        Primaries primaries;
        int transfer;
        Kind kind;
        double gamma;
    };
    // Widening a float such as 0.3127f to double gives a value slightly off 0.3127, so an exact
    // comparison with kSrgbPrimaries would miss it; the match needs a tolerance.
    const Primaries srgbAsFloats { { 0.3127f, 0.329f }, { 0.64f, 0.33f }, { 0.3f, 0.6f }, { 0.15f, 0.06f } };
    // With sRGB primaries, the BT.709 and unspecified curves are taken as sRGB, so such pictures
    // stay unconverted. A parametric result with gamma 0 has a curve that is not a plain power, as
    // with Display P3. PQ and HLG come out untagged whatever their primaries.
    const Case cases[] = {
        { "sRGB", imglib::kSrgbPrimaries, 13, Kind::srgb, 0 },
        { "sRGB primaries as floats, BT.709 curve", srgbAsFloats, 1, Kind::srgb, 0 },
        { "unspecified curve", imglib::kSrgbPrimaries, 2, Kind::srgb, 0 },
        { "Display P3", kP3, 13, Kind::parametric, 0 },
        { "BT.2020 SDR", kBt2020, 14, Kind::parametric, 0 },
        { "linear", imglib::kSrgbPrimaries, 8, Kind::parametric, 1.0 },
        { "gamma 2.2", imglib::kSrgbPrimaries, 4, Kind::parametric, 2.2 },
        { "PQ is not tone-mapped", kBt2020, 16, Kind::untagged, 0 },
        { "HLG is not tone-mapped", kBt2020, 18, Kind::untagged, 0 },
    };
    for (const Case& c : cases) {
        const ColourDescription description = describeNclx(c.primaries, c.transfer);
        EXPECT_EQ(description.kind, c.kind) << c.name;
        EXPECT_NEAR(description.gamma, c.gamma, 0.001) << c.name;
    }
}

TEST_F(ColourSettings, TaggedPatchesComeOutAsLcmsConvertsThem)
{
    const QImage patches = colourPatches();
    for (const auto& [name, profile] :
        { std::pair { "Display P3", displayP3Profile() }, std::pair { "linear", linearProfile() } }) {
        const auto transform = colourTransformFor(describeIcc(profile), TransformLayout::bgrx);
        ASSERT_NE(transform, nullptr) << name;
        const QImage expected = convertedByLcms(patches, profile);
        EXPECT_LE(maxChannelDifference(applied(*transform, patches), expected), 1) << name;
        // Measures the expected picture, not the library's output, so it proves that the patches
        // are able to reveal a missing conversion.
        EXPECT_GT(maxChannelDifference(expected, patches), 8) << name << ": the fixture must move colours";
    }
}

TEST_F(ColourSettings, ParametricDescriptionsMatchTheirProfiles)
{
    const QImage patches = colourPatches();
    // No ICC bytes are involved here: the transform is built from primaries and a curve code, yet
    // must agree with what lcms2 makes of the full profile.
    const auto p3 = colourTransformFor(describeNclx(kP3, 13), TransformLayout::bgrx);
    ASSERT_NE(p3, nullptr);
    EXPECT_LE(maxChannelDifference(applied(*p3, patches), convertedByLcms(patches, displayP3Profile())), 1);
    // Primaries left out mean sRGB's, which is why linearProfile is the right reference.
    const auto linear
        = colourTransformFor(describePngChunks(false, nullptr, 100000u, std::nullopt), TransformLayout::bgrx);
    ASSERT_NE(linear, nullptr);
    EXPECT_LE(maxChannelDifference(applied(*linear, patches), convertedByLcms(patches, linearProfile())), 1);
}

TEST_F(ColourSettings, GreyProfilesConvertGreyPictures)
{
    // The same 256 levels are kept twice: as a colour picture for lcms2 to convert and as single
    // bytes for the grey layout.
    QImage ramp(256, 1, QImage::Format_RGB32);
    std::vector<std::uint8_t> levels(256);
    for (int x = 0; x < 256; ++x) {
        ramp.setPixel(x, 0, qRgb(x, x, x));
        levels[std::size_t(x)] = std::uint8_t(x);
    }
    const Bytes profile = greyGamma22Profile();
    const auto transform = colourTransformFor(describeIcc(profile), TransformLayout::grey);
    ASSERT_NE(transform, nullptr);
    // The grey layout has one byte per pixel, so the number of bytes is also the pixel count that
    // apply expects.
    transform->apply(levels.data(), levels.size());
    const QImage expected = convertedByLcms(ramp, profile, true);
    for (int x = 0; x < 256; ++x)
        EXPECT_NEAR(levels[std::size_t(x)], qGreen(expected.pixel(x, 0)), 1) << x;
    // The 2.2 curve and sRGB's differ most in the shadows: level 20 is about 0.0037 in linear
    // light, which sRGB encodes as about 12.
    EXPECT_GT(std::abs(int(levels[20]) - 20), 3) << "the fixture must move grey levels";
}

TEST_F(ColourSettings, EveryLayoutConvertsAlike)
{
    // The same patches through each layout's transform agree with the
    // block's own layout within rounding, and leave the fourth sample alone.
    const QImage patches = colourPatches();
    const auto bgrx = colourTransformFor(describeIcc(displayP3Profile()), TransformLayout::bgrx);
    ASSERT_NE(bgrx, nullptr);
    const QImage expected = applied(*bgrx, patches);
    struct Case {
        TransformLayout layout;
        std::size_t samples;
        bool sixteenBits;
    };
    for (const Case c : { Case { TransformLayout::rgb, 3, false }, Case { TransformLayout::rgbx, 4, false },
             Case { TransformLayout::rgbx16, 4, true } }) {
        const auto transform = colourTransformFor(describeIcc(displayP3Profile()), c.layout);
        ASSERT_NE(transform, nullptr);
        // One row is enough, since the patches stand side by side and every row is the same: 8
        // patches of 8 pixels give 64.
        const std::size_t count = std::size_t(patches.width());
        std::vector<std::uint16_t> wide(count * c.samples);
        std::vector<std::uint8_t> narrow(count * c.samples);
        for (std::size_t x = 0; x < count; ++x) {
            const QRgb pixel = patches.pixel(int(x), 0);
            // The fourth value, 77, is neither 0 nor 255, so a transform that cleared it or made
            // it opaque would be noticed. The three-sample layout stops before it.
            const int samples[4] = { qRed(pixel), qGreen(pixel), qBlue(pixel), 77 };
            for (std::size_t k = 0; k < c.samples; ++k) {
                narrow[x * c.samples + k] = std::uint8_t(samples[k]);
                // Multiplying by 257 maps 0..255 exactly onto 0..65535, as 255 * 257 = 65535.
                wide[x * c.samples + k] = std::uint16_t(samples[k] * 257);
            }
        }
        // The count is in pixels whatever the layout; the 16-bit buffer is passed as bytes, and
        // the transform's layout determines how they are read.
        transform->apply(c.sixteenBits ? reinterpret_cast<std::uint8_t*>(wide.data()) : narrow.data(), count);
        for (std::size_t x = 0; x < count; ++x) {
            const QRgb want = expected.pixel(int(x), 0);
            const int wanted[4] = { qRed(want), qGreen(want), qBlue(want), 77 };
            for (std::size_t k = 0; k < c.samples; ++k) {
                // Adding half of 257 before dividing rounds to the nearest 8-bit level: 51400 +
                // 128 over 257 gives 200, and 51600 + 128 gives 201.
                const int got
                    = c.sixteenBits ? (wide[x * c.samples + k] + 128) / 257 : narrow[x * c.samples + k];
                EXPECT_NEAR(got, wanted[k], 1)
                    << "layout " << int(c.layout) << " pixel " << x << " sample " << k;
            }
        }
    }
}

TEST_F(ColourSettings, PicturesLeftAsDecodedGetNoTransform)
{
    const Bytes p3 = displayP3Profile();
    Bytes oversized = p3;
    // One byte over the limit, and the padding comes after an otherwise good profile, so only the
    // length is a reason to turn it down.
    oversized.resize(imglib::kMaxProfileBytes + 1);
    struct Case {
        std::string name;
        ColourDescription description;
        TransformLayout layout;
    };
    // Null covers three situations: nothing usable is known about the colours, source and target
    // are both sRGB, or the profile's colour model does not fit the layout. The last needs a check
    // in both directions, as a grey profile reads one sample and a colour profile three. The cut
    // at 200 bytes keeps the complete 128-byte ICC header, so a look at the header alone would not
    // reveal the damage.
    const Case cases[] = {
        { "untagged", ColourDescription {}, TransformLayout::bgrx },
        { "said to be sRGB", describeNclx(imglib::kSrgbPrimaries, 13), TransformLayout::bgrx },
        { "lcms2's sRGB profile", describeIcc(srgbProfile()), TransformLayout::bgrx },
        { "corrupt profile", describeIcc(corruptProfile()), TransformLayout::bgrx },
        { "random bytes", describeIcc(Bytes(600, 0x5A)), TransformLayout::bgrx },
        { "truncated profile", describeIcc(Bytes(p3.begin(), p3.begin() + 200)), TransformLayout::bgrx },
        { "oversized profile", describeIcc(oversized), TransformLayout::bgrx },
        { "grey profile on a colour picture", describeIcc(greyGamma22Profile()), TransformLayout::bgrx },
        { "colour profile on a grey picture", describeIcc(displayP3Profile()), TransformLayout::grey },
        { "sRGB curve, sRGB primaries, given as numbers",
            describePngChunks(false, nullptr, 45455u, std::nullopt), TransformLayout::bgrx },
    };
    for (const Case& c : cases)
        EXPECT_EQ(colourTransformFor(c.description, c.layout), nullptr) << c.name;
}

TEST_F(ColourSettings, SrgbProfilesOfOtherMakersAreRecognised)
{
    // sRGB rebuilt from its numbers (another tag layout and curve encoding
    // than lcms2's built-in one) and as a 1024-entry table, as many
    // cameras write it.
    const double curve[] = { 2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045 };
    cmsToneCurve* parametric = cmsBuildParametricToneCurve(nullptr, 4, curve);
    std::vector<float> table(1024);
    // Dividing by 1023, not 1024, puts the last entry at exactly 1.0, so white stays white.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = float(cmsEvalToneCurveFloat(parametric, float(i) / 1023.0f));
    cmsToneCurve* tabulated
        = cmsBuildTabulatedToneCurveFloat(nullptr, cmsUInt32Number(table.size()), table.data());
    for (cmsToneCurve* shape : { parametric, tabulated }) {
        const cmsCIExyY white { 0.3127, 0.3290, 1.0 };
        const cmsCIExyYTRIPLE primaries { { 0.64, 0.33, 1.0 }, { 0.30, 0.60, 1.0 }, { 0.15, 0.06, 1.0 } };
        // One curve serves all three channels. The profile does not take it over, so each curve is
        // freed once, after the loop.
        cmsToneCurve* curves[3] = { shape, shape, shape };
        cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsUInt32Number size = 0;
        // With a null buffer lcms2 only reports the size needed; the second call fills the buffer.
        cmsSaveProfileToMem(profile, nullptr, &size);
        Bytes bytes(size);
        cmsSaveProfileToMem(profile, bytes.data(), &size);
        cmsCloseProfile(profile);
        // Null shows that the profile is recognised by the colours it describes, since its bytes
        // differ from those of lcms2's own sRGB profile.
        EXPECT_EQ(colourTransformFor(describeIcc(bytes), TransformLayout::bgrx), nullptr);
    }
    cmsFreeToneCurve(parametric);
    cmsFreeToneCurve(tabulated);
}

TEST_F(ColourSettings, OneTransformPerProfileUntilTheScreenChanges)
{
    const ColourDescription p3 = describeIcc(displayP3Profile());
    const auto first = colourTransformFor(p3, TransformLayout::bgrx);
    ASSERT_NE(first, nullptr);
    // Compares pointers: the second request must hand back the same object, not an equal one built
    // anew.
    EXPECT_EQ(colourTransformFor(p3, TransformLayout::bgrx), first);
    EXPECT_NE(colourTransformFor(describeIcc(linearProfile()), TransformLayout::bgrx), first);
    // Asking for another profile in between must not push the first transform out.
    EXPECT_EQ(colourTransformFor(p3, TransformLayout::bgrx), first);
    imglib::setDisplayProfile(linearProfile());
    // The screen profile is the target of the conversion, so a transform made for the previous
    // screen must not be handed out again.
    EXPECT_NE(colourTransformFor(p3, TransformLayout::bgrx), first);
}

TEST_F(ColourSettings, ConvertsIntoTheScreensProfile)
{
    const Bytes screen = linearProfile();
    // Set before the transform is requested, because the target is settled when the transform is
    // made.
    imglib::setDisplayProfile(screen);
    const QImage patches = colourPatches();
    const auto transform = colourTransformFor(describeIcc(displayP3Profile()), TransformLayout::bgrx);
    ASSERT_NE(transform, nullptr);
    // P3 into the linear screen, as lcms2 makes it: P3 to sRGB, then sRGB
    // to linear, differs by rounding only in the brighter half.
    cmsHPROFILE source
        = cmsOpenProfileFromMem(displayP3Profile().data(), cmsUInt32Number(displayP3Profile().size()));
    cmsHPROFILE target = cmsOpenProfileFromMem(screen.data(), cmsUInt32Number(screen.size()));
    // A single transform from P3 to the linear screen rounds to 8 bits once, at the end. An 8-bit
    // sRGB step in between would round twice.
    cmsHTRANSFORM direct = cmsCreateTransform(source, TYPE_BGRA_8, target, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    // Converted in place below. Without a flag to copy alpha, lcms2 leaves the fourth byte
    // untouched, so it keeps the 0xFF that Format_RGB32 put there.
    QImage expected = patches.convertToFormat(QImage::Format_RGB32);
    cmsDoTransform(
        direct, expected.bits(), expected.bits(), cmsUInt32Number(expected.width() * expected.height()));
    cmsDeleteTransform(direct);
    cmsCloseProfile(source);
    cmsCloseProfile(target);
    EXPECT_LE(maxChannelDifference(applied(*transform, patches), expected), 1);
}

TEST_F(ColourSettings, AnUnusableScreenProfileMeansSrgb)
{
    imglib::setDisplayProfile(corruptProfile());
    const auto transform = colourTransformFor(describeIcc(displayP3Profile()), TransformLayout::bgrx);
    // A broken screen profile must not switch conversion off: the P3 picture still gets a
    // transform, with sRGB as its target.
    ASSERT_NE(transform, nullptr);
    const QImage patches = colourPatches();
    EXPECT_LE(
        maxChannelDifference(applied(*transform, patches), convertedByLcms(patches, displayP3Profile())), 1);
}

TEST_F(ColourSettings, SwitchedOffNothingIsConverted)
{
    imglib::setColourManagement(false);
    EXPECT_EQ(colourTransformFor(describeIcc(displayP3Profile()), TransformLayout::bgrx), nullptr);
    imglib::setColourManagement(true);
    // Turning the switch back on takes effect with the next request, so a null given while it was
    // off must not be remembered.
    EXPECT_NE(colourTransformFor(describeIcc(displayP3Profile()), TransformLayout::bgrx), nullptr);
}

TEST_F(ColourSettings, TheFourthByteIsLeftAlone)
{
    // Colour tables keep 0 there, 32-bit rows 0xFF.
    const auto transform = colourTransformFor(describeIcc(displayP3Profile()), TransformLayout::bgrx);
    ASSERT_NE(transform, nullptr);
    // Two pixels, with 0 and 0xFF as their fourth bytes, so a transform that wrote either value
    // into both would fail one of the checks.
    std::uint8_t pixels[] = { 10, 200, 30, 0, 40, 50, 250, 0xFF };
    transform->apply(pixels, 2);
    EXPECT_EQ(pixels[3], 0);
    EXPECT_EQ(pixels[7], 0xFF);
}

} // namespace
