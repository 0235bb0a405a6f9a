#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace imglib {

// A CIE 1931 chromaticity.
struct Chromaticity {
    double x = 0;
    double y = 0;
    bool operator==(const Chromaticity&) const = default;
};

// The white point and the three primaries of an RGB colour space.
struct Primaries {
    Chromaticity white;
    Chromaticity red;
    Chromaticity green;
    Chromaticity blue;
    bool operator==(const Primaries&) const = default;
};

// sRGB's (and BT.709's): D65 white.
inline constexpr Primaries kSrgbPrimaries { { 0.3127, 0.3290 }, { 0.64, 0.33 }, { 0.30, 0.60 },
    { 0.15, 0.06 } };

// Whether a picture's samples are colours or grey levels: a profile applies
// only to pictures of its own kind.
enum class ColourModel { rgb, grey };

// What a picture file says its samples mean, as its decoder found it. Plain
// data: the decoders fill it without knowing the colour engine.
struct ColourDescription {
    enum class Kind {
        untagged, // nothing said: shown as sRGB, untouched
        srgb, // said to be sRGB in so many words (PNG's sRGB chunk, an nclx box): untouched
        icc, // an embedded ICC profile, in `icc`
        parametric, // primaries and a tone curve, in `primaries` and `gamma`
    };
    Kind kind = Kind::untagged;
    std::vector<std::uint8_t> icc;
    Primaries primaries = kSrgbPrimaries;
    // The exponent that takes a sample (0 to 1) into linear light, as in
    // linear = sample^gamma: 1 for linear samples, 2.2 for a plain 2.2
    // curve. 0 stands for the sRGB curve.
    double gamma = 0;
};

// An embedded ICC profile; empty bytes are untagged.
ColourDescription describeIcc(std::vector<std::uint8_t> profile);

// PNG's colour chunks, by the PNG rules: sRGB wins, then an ICC profile
// (iCCP, given as its decompressed bytes), then gAMA with cHRM (sRGB's
// primaries when cHRM is absent). `gama` is the chunk's value, the encoding
// exponent times 100000 (45455 for 1/2.2). A gAMA of 1/2.2 within half a
// percent with sRGB's primaries (within 0.01) is read as sRGB: it is how
// writers without the sRGB chunk mark their sRGB pictures, and the plain 2.2
// curve they name approximates sRGB's. A gAMA of 0 is ignored.
ColourDescription describePngChunks(bool srgb, const std::vector<std::uint8_t>* iccp,
    std::optional<std::uint32_t> gama, std::optional<Primaries> chrm);

// A coded-colour box (nclx: ISO/IEC 23091-2 code points) with its primaries
// already given as chromaticities. The SDR video curves (BT.709, BT.601,
// BT.2020's, unspecified) are shown as displays show such pictures, with the
// sRGB curve; linear and the plain 2.2 and 2.8 curves are kept; HDR curves
// (PQ, HLG) and the log curves are left untagged, as no tone mapping is done.
ColourDescription describeNclx(const Primaries& primaries, int transferCharacteristics);

} // namespace imglib
