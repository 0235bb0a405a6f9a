/*
 * Turns the texts of the fade, caption-parts and caption-size options into values and the latter
 * two back into text. Each parser takes the whole text or returns nothing, so a caller never gets
 * a half-read value. The parsers and writers share the tables of names and units below, which
 * keeps written text readable again. Nothing here holds state, so calls may come in any order.
 */
#include "base/SlideLook.h"

#include <array>
#include <charconv>
#include <cmath>

#include "base/AsciiCase.h"

namespace {

struct PartName {
    CaptionPart part;
    std::string_view name;
};
// The order of the rows is the order formatCaptionParts writes the names in.
constexpr std::array<PartName, 4> kPartNames { {
    { kCaptionPath, "path" },
    { kCaptionName, "name" },
    { kCaptionPosition, "position" },
    { kCaptionDate, "date" },
} };

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kTemplateSize = "default";
constexpr std::string_view kPointsUnit = "pt";
constexpr std::string_view kPercentUnit = "%";

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    // All blanks: substr from npos would throw.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::optional<CaptionPart> partNamed(std::string_view name)
{
    for (const PartName& entry : kPartNames) {
        if (equalIgnoringAsciiCase(name, entry.name))
            return entry.part;
    }
    return std::nullopt;
}

bool endsWith(std::string_view text, std::string_view end)
{
    // The size test comes first, since the subtraction would wrap round for a text shorter than
    // the ending.
    return text.size() >= end.size() && equalIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}

// A plain decimal number that fills the whole text: digits with at most one
// point, no sign, no exponent.
std::optional<double> decimal(std::string_view text)
{
    // from_chars alone would also take "-5", "1e3", "inf" and "nan"; this lets only digits and
    // points through to it.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at a second point, so "1.2.3" leaves end short of the text's end and is
    // refused.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<CaptionSize> sizeWithin(
    CaptionSize::Unit unit, std::optional<double> value, double least, double most)
{
    // Both limits are themselves allowed.
    if (!value || *value < least || *value > most)
        return std::nullopt;
    return CaptionSize { unit, *value };
}

std::string shortest(double value)
{
    std::array<char, 32> digits {};
    // Gives the fewest digits that read back as the same double. Sizes within the limits come out
    // without an exponent, which decimal would refuse.
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() ? std::string(digits.data(), end) : std::string();
}

} // namespace

std::optional<std::uint32_t> parseFadeMs(std::string_view text)
{
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > kLongestFadeMs)
        return std::nullopt;
    return value;
}

std::optional<CaptionParts> parseCaptionParts(std::string_view text)
{
    CaptionParts parts = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        // Without a comma the count is npos and substr takes the rest. "path," leaves an empty
        // last name, which matches no row, so the whole text is refused.
        const std::optional<CaptionPart> part = partNamed(trimmed(text.substr(0, comma)));
        if (!part)
            return std::nullopt;
        // "name, path" gives 2 | 1 = 3.
        parts |= *part;
        if (comma == std::string_view::npos)
            return parts;
        text.remove_prefix(comma + 1);
    }
}

// No parts set gives an empty text, which parseCaptionParts does not read back.
std::string formatCaptionParts(CaptionParts parts)
{
    std::string names;
    for (const PartName& entry : kPartNames) {
        if ((parts & entry.part) == 0)
            continue;
        if (!names.empty())
            names += ',';
        names += entry.name;
    }
    return names;
}

std::optional<CaptionSize> parseCaptionSize(std::string_view text)
{
    text = trimmed(text);
    if (equalIgnoringAsciiCase(text, kTemplateSize))
        return CaptionSize {};
    if (endsWith(text, kPercentUnit)) {
        // Blanks were trimmed only around the whole text, so "5 %" leaves "5 " and decimal refuses
        // it.
        text.remove_suffix(kPercentUnit.size());
        return sizeWithin(
            CaptionSize::Unit::ScreenPercent, decimal(text), kSmallestCaptionPercent, kLargestCaptionPercent);
    }
    if (endsWith(text, kPointsUnit))
        text.remove_suffix(kPointsUnit.size());
    return sizeWithin(
        CaptionSize::Unit::Points, decimal(text), kSmallestCaptionPoints, kLargestCaptionPoints);
}

std::string formatCaptionSize(const CaptionSize& size)
{
    switch (size.unit) {
    case CaptionSize::Unit::Points:
        return shortest(size.value) + std::string(kPointsUnit);
    case CaptionSize::Unit::ScreenPercent:
        return shortest(size.value) + std::string(kPercentUnit);
    case CaptionSize::Unit::Template:
        break;
    }
    return std::string(kTemplateSize);
}
