/*
 * Reduces what a picture file says about its colours to one ColourDescription, working on values
 * already parsed and keeping no state. ICC bytes are moved in whole, while PNG chunks and nclx
 * codes are tried in order of precedence and end as an ICC, parametric, sRGB or untagged
 * description. Curve-based results go through one helper, which settles whether they count as
 * plain sRGB. Input that says nothing usable gives a default, untagged description.
 */
#include "imglib/ColourDescription.h"

#include <cmath>
#include <utility>

namespace imglib {

namespace {

constexpr double kGamaUnit = 100000.0;
// gAMA 45455 is 1/2.2; writers round it a little differently.
constexpr double kSrgbLikeGama = 45455.0;
// A fraction of kSrgbLikeGama: 45455 * 0.005 is about 227, so gAMA values from 45228 to 45682
// pass.
constexpr double kSrgbLikeGamaTolerance = 0.005;
constexpr double kSrgbLikePrimariesTolerance = 0.01;
// Chromaticities often travel as floats or in fixed point: sRGB's own, so
// stored, are still sRGB.
constexpr double kSamePrimariesTolerance = 0.0005;

// ISO/IEC 23091-2 transfer characteristics.
enum Transfer {
    kBt709 = 1,
    kUnspecified = 2,
    kGamma22 = 4,
    kGamma28 = 5,
    kBt601 = 6,
    kLinear = 8,
    kSrgb = 13,
    kBt2020TenBit = 14,
    kBt2020TwelveBit = 15,
};
constexpr double kPlainGamma22 = 2.2;
constexpr double kPlainGamma28 = 2.8;
constexpr double kLinearGamma = 1.0;

bool near(const Chromaticity& a, const Chromaticity& b, double tolerance)
{
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

bool nearSrgb(const Primaries& primaries, double tolerance)
{
    return near(primaries.white, kSrgbPrimaries.white, tolerance)
        && near(primaries.red, kSrgbPrimaries.red, tolerance)
        && near(primaries.green, kSrgbPrimaries.green, tolerance)
        && near(primaries.blue, kSrgbPrimaries.blue, tolerance);
}

// A gamma of 0 means the sRGB curve, so kind becomes srgb only when the primaries match too; the
// same curve with wider primaries stays parametric and still gets converted.
ColourDescription parametric(const Primaries& primaries, double gamma)
{
    ColourDescription description;
    description.kind = gamma == 0 && nearSrgb(primaries, kSamePrimariesTolerance)
        ? ColourDescription::Kind::srgb
        : ColourDescription::Kind::parametric;
    description.primaries = primaries;
    description.gamma = gamma;
    return description;
}

} // namespace

ColourDescription describeIcc(std::vector<std::uint8_t> profile)
{
    ColourDescription description;
    if (profile.empty())
        return description;
    description.kind = ColourDescription::Kind::icc;
    description.icc = std::move(profile);
    return description;
}

ColourDescription describePngChunks(bool srgb, const std::vector<std::uint8_t>* iccp,
    std::optional<std::uint32_t> gama, std::optional<Primaries> chrm)
{
    if (srgb)
        return parametric(kSrgbPrimaries, 0);
    // An empty profile doesn't end the search: gAMA and cHRM still get their turn.
    if (iccp != nullptr && !iccp->empty())
        return describeIcc(*iccp);
    // cHRM without gAMA is dropped as well, since primaries alone give no curve. Rejecting 0 here
    // also keeps the division below defined.
    if (!gama || *gama == 0)
        return {};
    const Primaries primaries = chrm.value_or(kSrgbPrimaries);
    if (std::abs(*gama - kSrgbLikeGama) <= kSrgbLikeGama * kSrgbLikeGamaTolerance
        && nearSrgb(primaries, kSrgbLikePrimariesTolerance))
        return parametric(kSrgbPrimaries, 0);
    // gAMA holds the encoding exponent, so its inverse decodes: 50000 gives 100000 / 50000 = 2.0,
    // and 100000 gives 1, linear.
    return parametric(primaries, kGamaUnit / *gama);
}

ColourDescription describeNclx(const Primaries& primaries, int transferCharacteristics)
{
    switch (transferCharacteristics) {
    case kBt709:
    case kUnspecified:
    case kBt601:
    case kSrgb:
    case kBt2020TenBit:
    case kBt2020TwelveBit:
        return parametric(primaries, 0);
    case kGamma22:
        return parametric(primaries, kPlainGamma22);
    case kGamma28:
        return parametric(primaries, kPlainGamma28);
    case kLinear:
        return parametric(primaries, kLinearGamma);
    default:
        return {};
    }
}

} // namespace imglib
