/*
 * Parses the delay box's text and steps it within the allowed range, going round at both ends.
 */
#include "show/DelayText.h"

#include <algorithm>

namespace delaytext {
namespace {

constexpr std::int64_t kSaturation = 1'000'000'000;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<std::int64_t> readDecimal(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (at == text.size() || !isDigit(text[at]))
        return std::nullopt;
    std::int64_t value = 0;
    // Clamping after each digit keeps the next product at or below 10,000,000,009, so a digit
    // string of any length cannot overflow 64 bits.
    for (; at < text.size() && isDigit(text[at]); ++at)
        value = std::min(value * 10 + (text[at] - '0'), kSaturation);
    return negative ? -value : value;
}

bool inRange(std::int64_t delay)
{
    return delay >= kMinDelay && delay <= kMaxDelay;
}

int stepped(std::string_view text, bool up)
{
    // Text without a number counts as 0, so up gives 1 and down gives 999. A number far outside
    // the range also lands on an end: "5000" becomes 0 in either direction.
    const std::int64_t value = readDecimal(text).value_or(0) + (up ? 1 : -1);
    if (value > kMaxDelay)
        return kMinDelay;
    if (value < kMinDelay)
        return kMaxDelay;
    return static_cast<int>(value);
}

} // namespace delaytext
