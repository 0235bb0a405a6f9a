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
constexpr std::uint32_t kTypeGreyAsBgrx = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3);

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

std::uint32_t pixelTypeOf(ColourModel model)
{
    return model == ColourModel::grey ? kTypeGreyAsBgrx : TYPE_BGRA_8;
}

cmsHPROFILE openIcc(const std::vector<std::uint8_t>& icc)
{
    if (icc.empty() || icc.size() > kMaxProfileBytes)
        return nullptr;
    return cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
}

} // namespace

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
    ColourProfile profile(openIcc(description.icc));
    if (!profile || cmsGetColorSpace(profile.get()) != spaceOf(model) || !describesPictures(profile.get())
        || !cmsIsIntentSupported(profile.get(), INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT))
        return {};
    return profile;
}

ColourProfile ColourProfile::forDisplay(const std::vector<std::uint8_t>& icc)
{
    ColourProfile profile(openIcc(icc));
    if (!profile || cmsGetColorSpace(profile.get()) != cmsSigRgbData || !describesPictures(profile.get())
        || !cmsIsIntentSupported(profile.get(), INTENT_PERCEPTUAL, LCMS_USED_AS_OUTPUT))
        return {};
    return profile;
}

ColourProfile ColourProfile::srgb()
{
    return ColourProfile(cmsCreate_sRGBProfile());
}

bool ColourProfile::isSrgb(ColourModel model) const
{
    const ColourProfile srgb = ColourProfile::srgb();
    if (!*this || !srgb)
        return false;
    cmsHTRANSFORM transform = cmsCreateTransform(
        get(), pixelTypeOf(model), srgb.get(), TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    if (transform == nullptr)
        return false;
    std::vector<std::uint8_t> probe;
    for (const std::uint8_t red : kProbeLevels)
        for (const std::uint8_t green : kProbeLevels)
            for (const std::uint8_t blue : kProbeLevels)
                if (model == ColourModel::rgb || (red == green && green == blue))
                    probe.insert(probe.end(), { blue, green, red, 0xFF });
    std::vector<std::uint8_t> converted(probe.size());
    cmsDoTransform(transform, probe.data(), converted.data(), cmsUInt32Number(probe.size() / 4));
    cmsDeleteTransform(transform);
    for (std::size_t i = 0; i < probe.size(); ++i)
        if (i % 4 != 3 && std::abs(int(converted[i]) - int(probe[i])) > kSrgbTolerance)
            return false;
    return true;
}

} // namespace imglib
