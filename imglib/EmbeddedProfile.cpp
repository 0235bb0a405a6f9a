/*
 * Locates ICC profiles in JPEG and WebP data by two independent paths. For a JPEG, the segment
 * walk feeds IccChunks, which checks the numbering as the pieces arrive and copies them together
 * only at the end. For a WebP, the head is compared at fixed offsets and only a range is returned,
 * so the caller has to fetch the bytes itself.
 */
#include "imglib/EmbeddedProfile.h"

#include <cstring>

#include "imglib/ColourProfile.h"
#include "imglib/JpegSegments.h"

namespace imglib {

namespace {

constexpr std::uint8_t kApp2 = 0xE2;
constexpr char kIccSignature[] = "ICC_PROFILE"; // with its NUL: 12 bytes
constexpr std::size_t kIccHeaderBytes = sizeof kIccSignature + 2; // signature, sequence number, count

std::uint32_t littleEndian32(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16
        | std::uint32_t(at[3]) << 24;
}

// The profile's pieces as the segments number them, 1 to count.
class IccChunks {
public:
    // Takes one APP2 payload; false when it breaks the chain's rules.
    bool add(const std::uint8_t* payload, std::size_t length)
    {
        if (length < kIccHeaderBytes || std::memcmp(payload, kIccSignature, sizeof kIccSignature) != 0)
            return true; // another kind of APP2 segment
        const std::size_t sequence = payload[sizeof kIccSignature];
        const std::size_t count = payload[sizeof kIccSignature + 1];
        // The first piece fixes the count and later ones must repeat it. With a count of 3,
        // sequence numbers 1 to 3 pass, while 0 or 4 breaks the chain.
        if (count == 0 || sequence == 0 || sequence > count || (count_ != 0 && count != count_))
            return false;
        count_ = count;
        // Only the first piece changes the size, as later counts are equal; sequence - 1 is
        // therefore a valid index.
        chunks_.resize(count);
        Chunk& chunk = chunks_[sequence - 1];
        if (chunk.seen)
            return false;
        // The piece is borrowed, not copied: the JPEG's bytes must stay in place until joined()
        // has run.
        chunk = { true, payload + kIccHeaderBytes, length - kIccHeaderBytes };
        total_ += chunk.length;
        return total_ <= kMaxProfileBytes;
    }

    std::vector<std::uint8_t> joined() const
    {
        std::vector<std::uint8_t> profile;
        if (count_ == 0)
            return profile;
        // A gap, such as pieces 1 and 3 of 3, gives an empty result rather than a partial profile.
        for (const Chunk& chunk : chunks_)
            if (!chunk.seen)
                return {};
        profile.reserve(total_);
        for (const Chunk& chunk : chunks_)
            profile.insert(profile.end(), chunk.data, chunk.data + chunk.length);
        return profile;
    }

private:
    struct Chunk {
        bool seen = false;
        const std::uint8_t* data = nullptr;
        std::size_t length = 0;
    };
    std::vector<Chunk> chunks_;
    std::size_t count_ = 0;
    std::size_t total_ = 0;
};

} // namespace

std::vector<std::uint8_t> jpegIccProfile(const std::uint8_t* data, std::size_t size)
{
    IccChunks chunks;
    bool broken = false;
    forEachJpegSegment(data, size, [&](const JpegSegment& segment) {
        // `broken` is overwritten for each segment, so a failure is remembered only because
        // returning false ends the walk. It is needed beside `chunks`, since a repeated piece can
        // arrive when the chain already looks complete.
        broken = segment.marker == kApp2 && !chunks.add(segment.payload, segment.length);
        return !broken;
    });
    return broken ? std::vector<std::uint8_t>() : chunks.joined();
}

std::optional<ByteRange> webpIccChunk(const std::uint8_t* head, std::size_t size, std::size_t fileSize)
{
    constexpr std::size_t kFlagsAt = 20;
    constexpr std::uint8_t kIccFlag = 0x20;
    constexpr std::size_t kVp8xBytes = 10;
    // The 12-byte RIFF header, the 8-byte VP8X chunk header and its 10-byte payload put the next
    // chunk at 30. Its own 8-byte header ends at 38, which is kWebpIccHeadBytes.
    constexpr std::size_t kChunkAt = 12 + 8 + kVp8xBytes;
    if (size < kWebpIccHeadBytes || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WEBP", 4) != 0
        || std::memcmp(head + 12, "VP8X", 4) != 0 || littleEndian32(head + 16) != kVp8xBytes
        || (head[kFlagsAt] & kIccFlag) == 0 || std::memcmp(head + kChunkAt, "ICCP", 4) != 0)
        return std::nullopt;
    const std::size_t length = littleEndian32(head + kChunkAt + 4);
    const std::size_t offset = kChunkAt + 8;
    // Comparing length with fileSize first keeps the subtraction from wrapping. In a file of 1000
    // bytes a profile starting at 38 may have at most 962.
    if (length == 0 || length > kMaxProfileBytes || length > fileSize || offset > fileSize - length)
        return std::nullopt;
    return ByteRange { offset, length };
}

} // namespace imglib
