#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace imglib {

struct ClaimedSize {
    std::int64_t width;
    std::int64_t height;
};

// The width and height that a PNG, BMP or GIF header claims, read from the
// bytes themselves so that a claim beyond the limits is answered before any
// decoder looks at it (some decoders give no size at all for such a header).
// Nothing for other formats or a header too short to hold one.
std::optional<ClaimedSize> claimedSize(const std::uint8_t* data, std::size_t size);

} // namespace imglib
