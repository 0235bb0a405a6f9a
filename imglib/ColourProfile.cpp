/*
 * Builds lcms2 profiles from colour descriptions or raw ICC bytes and tests whether a profile
 * amounts to sRGB. Each factory puts the raw handle into a ColourProfile, which closes it on
 * destruction, and a failure or an unsuitable profile comes back as an empty object instead of an
 * error. ICC bytes pass a size limit and then checks of colour space, class and intent, while
 * parametric descriptions are built directly for the wanted colour model. The sRGB test runs
 * sample colours through a temporary transform and compares the bytes.
 */
#include "imglib/ColourProfile.h"

#include <array>
#include <cstdlib>

#include <lcms2.h>

namespace imglib {

namespace {

// sRGB's curve as lcms2's parametric type 4: Y = (aX + b)^g above d, cX below.
constexpr int kSrgbCurveType = 4;
constexpr std::array<double, 5> kSrgbCurve = { 2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045 };
constexpr double kFullLuminance = 1.0;
// Levels of each channel tried by isSrgb: dark ones most, where curves differ.
constexpr std::array<std::uint8_t, 10> kProbeLevels = { 0, 2, 6, 12, 24, 48, 96, 160, 220, 255 };
constexpr int kSrgbTolerance = 1;

// Gamma 0 must be caught here, because a power curve with exponent 0 would be flat. The caller
// owns the returned curve and has to free it; null means lcms2 could not build it.
cmsToneCurve* curveFor(double gamma)
{
    return gamma == 0 ? cmsBuildParametricToneCurve(nullptr, kSrgbCurveType, kSrgbCurve.data())
                      : cmsBuildGamma(nullptr, gamma);
}

cmsCIExyY xyY(const Chromaticity& chromaticity)
{
    return { chromaticity.x, chromaticity.y, kFullLuminance };
}

cmsHPROFILE parametricProfile(const ColourDescription& description, ColourModel model)
{
    cmsToneCurve* curve = curveFor(description.gamma);
    if (curve == nullptr)
        return nullptr;
    const cmsCIExyY white = xyY(description.primaries.white);
    cmsHPROFILE profile = nullptr;
    if (model == ColourModel::grey) {
        profile = cmsCreateGrayProfile(&white, curve);
    } else {
        const cmsCIExyYTRIPLE primaries { xyY(description.primaries.red), xyY(description.primaries.green),
            xyY(description.primaries.blue) };
        // One curve serves all three channels. The profile keeps its own copy, so the curve is
        // freed once below, whether or not the profile was made.
        cmsToneCurve* curves[3] = { curve, curve, curve };
        profile = cmsCreateRGBProfile(&white, &primaries, curves);
    }
    cmsFreeToneCurve(curve);
    return profile;
}

bool describesPictures(cmsHPROFILE profile)
{
    switch (cmsGetDeviceClass(profile)) {
    case cmsSigInputClass:
    case cmsSigDisplayClass:
    case cmsSigOutputClass:
    case cmsSigColorSpaceClass:
        return true;
    default:
        return false;
    }
}

cmsColorSpaceSignature spaceOf(ColourModel model)
{
    return model == ColourModel::grey ? cmsSigGrayData : cmsSigRgbData;
}

// The colours isSrgb tries: a grid of them, or a ramp for grey.
std::vector<std::uint8_t> probeColours(ColourModel model)
{
    // The ten levels give 10 bytes for grey, or 10 * 10 * 10 = 1000 triples, 3000 bytes, for RGB.
    std::vector<std::uint8_t> probe;
    for (const std::uint8_t red : kProbeLevels) {
        if (model == ColourModel::grey) {
            probe.push_back(red);
            continue;
        }
        for (const std::uint8_t green : kProbeLevels)
            for (const std::uint8_t blue : kProbeLevels)
                probe.insert(probe.end(), { red, green, blue });
    }
    return probe;
}

cmsHPROFILE openIcc(const std::vector<std::uint8_t>& icc)
{
    // The limit also keeps the narrowing to lcms2's 32-bit size lossless.
    if (icc.empty() || icc.size() > kMaxProfileBytes)
        return nullptr;
    return cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
}

} // namespace

// unique_ptr calls this only for a non-null handle, so an empty ColourProfile closes nothing.
void ColourProfile::Close::operator()(void* profile) const
{
    cmsCloseProfile(profile);
}

ColourProfile ColourProfile::forPicture(const ColourDescription& description, ColourModel model)
{
    if (description.kind == ColourDescription::Kind::parametric)
        return ColourProfile(parametricProfile(description, model));
    if (description.kind != ColourDescription::Kind::icc)
        return {};
    // Ownership is taken before the checks, so a rejected profile is closed on return. The null
    // test has to come first, as the queries after it need an open handle.
    ColourProfile profile(openIcc(description.icc));
    if (!profile || cmsGetColorSpace(profile.get()) != spaceOf(model) || !describesPictures(profile.get())
        || !cmsIsIntentSupported(profile.get(), INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT))
        return {};
    return profile;
}

ColourProfile ColourProfile::forDisplay(const std::vector<std::uint8_t>& icc)
{
    ColourProfile profile(openIcc(icc));
    // Unlike a picture's profile, this one has to be RGB whatever the picture's model, and is
    // asked about the output direction, since colours are converted into it.
    if (!profile || cmsGetColorSpace(profile.get()) != cmsSigRgbData || !describesPictures(profile.get())
        || !cmsIsIntentSupported(profile.get(), INTENT_PERCEPTUAL, LCMS_USED_AS_OUTPUT))
        return {};
    return profile;
}

ColourProfile ColourProfile::srgb()
{
    return ColourProfile(cmsCreate_sRGBProfile());
}

ColourProfile ColourProfile::srgbGrey()
{
    // The description's defaults supply the rest: gamma 0 selects the sRGB curve and the primaries
    // carry sRGB's white.
    ColourDescription description;
    description.kind = ColourDescription::Kind::parametric;
    return ColourProfile(parametricProfile(description, ColourModel::grey));
}

bool ColourProfile::isSrgb(ColourModel model) const
{
    const bool grey = model == ColourModel::grey;
    const ColourProfile srgb = grey ? ColourProfile::srgbGrey() : ColourProfile::srgb();
    if (!*this || !srgb)
        return false;
    const std::uint32_t format = grey ? TYPE_GRAY_8 : TYPE_RGB_8;
    cmsHTRANSFORM transform = cmsCreateTransform(
        get(), format, srgb.get(), format, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    if (transform == nullptr)
        return false;
    const std::vector<std::uint8_t> probe = probeColours(model);
    std::vector<std::uint8_t> converted(probe.size());
    // lcms2 counts pixels, not bytes, hence the division by the channel count: 3000 / 3 = 1000 for
    // RGB.
    cmsDoTransform(transform, probe.data(), converted.data(), cmsUInt32Number(probe.size() / (grey ? 1 : 3)));
    cmsDeleteTransform(transform);
    // Samples are compared channel by channel, and the first one off by more than the tolerance
    // decides: 48 turning into 49 passes, 48 into 50 fails.
    for (std::size_t i = 0; i < probe.size(); ++i)
        if (std::abs(int(converted[i]) - int(probe[i])) > kSrgbTolerance)
            return false;
    return true;
}

} // namespace imglib
