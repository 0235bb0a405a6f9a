#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How one slide gives way to the next and what its caption says: the values
// of three presentation options (base/ShowOptions) and their texts. Every
// default is the plain show: a cut from slide to slide, the caption carrying
// the picture's path in the caption bar's own font.

// ---- The change of slide ---------------------------------------------------

// The length of the crossfade in milliseconds; 0 is a cut.
inline constexpr std::uint32_t kNoFade = 0;
inline constexpr std::uint32_t kLongestFadeMs = 10000;

// A whole number of milliseconds, 0 to kLongestFadeMs; nothing else (no sign,
// no blanks, no unit).
std::optional<std::uint32_t> parseFadeMs(std::string_view text);

// ---- What the caption says -------------------------------------------------

// The parts of a caption, shown in this order whichever order they are
// named in, each a bit of CaptionParts.
enum CaptionPart : unsigned {
    kCaptionPath = 1u << 0, // the picture's path as the show file gives it
    kCaptionName = 1u << 1, // its file name: what follows the last \ or /
    kCaptionPosition = 1u << 2, // "3 of 104": its place among the show's picture lines
    kCaptionDate = 1u << 3, // the date it was taken (EXIF), where it has one
};
using CaptionParts = unsigned;
inline constexpr CaptionParts kDefaultCaptionParts = kCaptionPath;

// Names separated by commas: "path", "name", "position", "date" (ASCII case
// ignored, blanks around a name allowed, a name given twice counts once).
// Nothing when a name is unknown or none is given.
std::optional<CaptionParts> parseCaptionParts(std::string_view text);
// The names of the parts set, in their order, separated by commas.
std::string formatCaptionParts(CaptionParts parts);

// ---- How large the caption is ----------------------------------------------

// The caption's text size: the caption bar's own (its template and the
// default font), a size in points, or a share of the show screen's height.
struct CaptionSize {
    enum class Unit { Template, Points, ScreenPercent };
    Unit unit = Unit::Template;
    double value = 0; // points, or percent of the screen's height

    bool operator==(const CaptionSize&) const = default;
};
inline constexpr double kSmallestCaptionPoints = 4;
inline constexpr double kLargestCaptionPoints = 400;
inline constexpr double kSmallestCaptionPercent = 0.5;
inline constexpr double kLargestCaptionPercent = 50;

// "24" or "24pt" for points, "5%" for a share of the screen's height
// (decimals allowed, as "4.5%"); "default" for the bar's own. Nothing for
// anything else or a size outside the limits above.
std::optional<CaptionSize> parseCaptionSize(std::string_view text);
// The form parseCaptionSize reads back: "default", "24pt", "4.5%".
std::string formatCaptionSize(const CaptionSize& size);
