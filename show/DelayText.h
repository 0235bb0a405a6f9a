#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The delay as the panel's delay box holds it: decimal text.
namespace delaytext {

inline constexpr int kMinDelay = 0;
inline constexpr int kMaxDelay = 999;
inline constexpr int kFallbackDelay = 5; // what a delay outside the range becomes

// Reads a decimal integer the way the C library's conversions do: leading
// blanks, an optional sign, then digits; whatever follows the digits is
// ignored. Nothing when no digit follows the blanks and sign. Values far
// beyond any delay are held at plus or minus a billion rather than wrapping.
std::optional<std::int64_t> readDecimal(std::string_view text);

bool inRange(std::int64_t delay);

// The delay box's text after one step of the up-down control: its number (0
// when it holds none) one up or down, with 999 and up going round to 0 and 0
// and down going round to 999.
int stepped(std::string_view text, bool up);

} // namespace delaytext
