#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Xlib's display handle, kept out of this header's users.
struct _XDisplay;

namespace platform {

// The largest screen profile read from the X server: 4 MiB.
inline constexpr std::size_t kMaxDisplayProfileBytes = std::size_t(4) << 20;

// The ICC profile the X server publishes for a screen, as colour-managed
// desktops set it on the root window: _ICC_PROFILE for the first screen
// (Xinerama's numbering, the primary first), _ICC_PROFILE_<n> for screen n.
// Empty when `display` is null, the property is missing, is not 8-bit data,
// or is longer than kMaxDisplayProfileBytes. The bytes are not checked
// here: the colour engine that uses them ignores a profile it cannot use.
std::vector<std::uint8_t> x11DisplayProfile(_XDisplay* display, int screenIndex);

} // namespace platform
