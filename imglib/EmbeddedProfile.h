#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Finding the ICC profile a picture file carries, in the formats whose
// decoders do not hand it over themselves. Pure functions over the file's
// bytes; a profile that is damaged, incomplete or longer than
// kMaxProfileBytes is reported as none (the picture is then shown as
// decoded).
namespace imglib {

// The profile of a JPEG: the APP2 "ICC_PROFILE" segments before the first
// scan, joined in their sequence numbers' order. None when a segment is
// missing, repeated or numbered beyond the count the segments give, or the
// counts disagree.
std::vector<std::uint8_t> jpegIccProfile(const std::uint8_t* data, std::size_t size);

// Where a WebP file keeps its profile: the payload of the ICCP chunk that
// follows the VP8X chunk when VP8X's flags say there is one. `head` holds
// at least the file's first kWebpIccHeadBytes bytes (fewer: none).
struct ByteRange {
    std::size_t offset = 0;
    std::size_t size = 0;
};
inline constexpr std::size_t kWebpIccHeadBytes = 38;
std::optional<ByteRange> webpIccChunk(const std::uint8_t* head, std::size_t size, std::size_t fileSize);

} // namespace imglib
