/*
 * Checks that an ICC profile is recovered byte for byte from a JPEG, where it is split over
 * numbered APP2 segments, and from a WebP, where it is one chunk. The JPEG cases splice hand-made
 * segments in front of an encoded picture's own, so that order, numbering and counts can be set
 * freely. A chain that does not add up must give an empty profile, and a WebP without a usable
 * chunk must give no range.
 */
#include "imglib/EmbeddedProfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ColourFixtures.h"

using namespace imglib_test;

namespace {

// A profile-sized run of distinct bytes, so a misplaced piece shows.
Bytes profileBytes(std::size_t size)
{
    Bytes bytes(size);
    // i * 7 alone repeats every 256 bytes; adding i / 251 shifts the pattern, so byte 0 is 0 but
    // byte 256 is 1.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(i * 7 + i / 251);
    return bytes;
}

// One APP2 ICC segment by hand: sequence number, count and payload.
Bytes iccSegment(std::uint8_t sequence, std::uint8_t count, const Bytes& payload)
{
    static constexpr char kSignature[] = "ICC_PROFILE";
    // The length counts its own two bytes, the signature with its NUL (12), the two number bytes
    // and the payload, but not the marker: a 10-byte payload gives 26. It must fit 16 bits, which
    // leaves at most 65519 bytes of payload.
    const std::size_t length = 2 + sizeof kSignature + 2 + payload.size();
    Bytes segment { 0xFF, 0xE2, std::uint8_t(length >> 8), std::uint8_t(length) };
    segment.insert(segment.end(), kSignature, kSignature + sizeof kSignature);
    segment.push_back(sequence);
    segment.push_back(count);
    segment.insert(segment.end(), payload.begin(), payload.end());
    return segment;
}

// Puts the segments, in the order given, right after the two-byte start marker and before
// everything the encoder wrote.
Bytes jpegWith(const std::vector<Bytes>& segments)
{
    Bytes jpeg = encodeJpeg(quadrants(16, 16));
    Bytes head(jpeg.begin(), jpeg.begin() + 2);
    for (const Bytes& segment : segments)
        head.insert(head.end(), segment.begin(), segment.end());
    head.insert(head.end(), jpeg.begin() + 2, jpeg.end());
    return head;
}

TEST(JpegIccProfile, JoinsTheChainInItsOrder)
{
    struct Case {
        std::string name;
        std::size_t profileBytes;
        std::size_t chunkBytes;
    };
    // The first case fits one segment of the largest payload, the second splits into 60000, 60000
    // and 30000, and the third makes 150 segments, still within the one-byte count.
    for (const Case& c : { Case { "one segment", 60000, 65519 }, Case { "three segments", 150000, 60000 },
             Case { "many small segments", 150000, 1000 } }) {
        const Bytes profile = profileBytes(c.profileBytes);
        const Bytes jpeg = withJpegIcc(encodeJpeg(quadrants(16, 16)), profile, c.chunkBytes);
        EXPECT_EQ(imglib::jpegIccProfile(jpeg.data(), jpeg.size()), profile) << c.name;
    }
    const Bytes profile = profileBytes(300);
    const Bytes a(profile.begin(), profile.begin() + 100), b(profile.begin() + 100, profile.end());
    // Piece 2 comes first in the file, so joining by file order would fail; the pieces' unequal
    // lengths, 100 and 200, also show a wrong offset.
    const Bytes shuffled = jpegWith({ iccSegment(2, 2, b), iccSegment(1, 2, a) });
    EXPECT_EQ(imglib::jpegIccProfile(shuffled.data(), shuffled.size()), profile);
}

TEST(JpegIccProfile, ABrokenChainIsNoProfile)
{
    const Bytes a(10, 1), b(10, 2);
    struct Case {
        std::string name;
        std::vector<Bytes> segments;
    };
    // The length 6 covers itself and the four signature bytes. The marker is the same as for a
    // profile, so only the signature tells them apart.
    Bytes otherApp2 { 0xFF, 0xE2, 0, 6, 'M', 'P', 'F', 0 };
    const Case cases[] = {
        { "no profile", {} },
        { "another APP2 segment only", { otherApp2 } },
        { "a piece missing", { iccSegment(1, 3, a), iccSegment(3, 3, b) } },
        { "a piece twice", { iccSegment(1, 2, a), iccSegment(1, 2, b) } },
        { "counts disagree", { iccSegment(1, 2, a), iccSegment(2, 3, b) } },
        { "sequence number 0", { iccSegment(0, 1, a) } },
        { "beyond the count", { iccSegment(2, 1, a) } },
        { "count 0", { iccSegment(1, 0, a) } },
    };
    for (const Case& c : cases) {
        const Bytes jpeg = jpegWith(c.segments);
        EXPECT_TRUE(imglib::jpegIccProfile(jpeg.data(), jpeg.size()).empty()) << c.name;
    }
    // The foreign segment must be passed over and not end the search or spoil the chain behind it.
    const Bytes good = jpegWith({ otherApp2, iccSegment(1, 1, a) });
    EXPECT_EQ(imglib::jpegIccProfile(good.data(), good.size()), a);
}

TEST(JpegIccProfile, TruncatedFilesAndSegmentsAfterTheScanAreSafe)
{
    const Bytes a(300, 9);
    const Bytes jpeg = jpegWith({ iccSegment(1, 1, a) });
    // The profile ends at byte 320: 2 for the start marker, 18 of segment overhead (marker 2,
    // length 2, signature 12, numbers 2) and 300 of payload. The largest size tried is 315, so
    // each cut leaves it incomplete.
    for (std::size_t size = 0; size < 2 + 18 + a.size(); size += 7)
        EXPECT_TRUE(imglib::jpegIccProfile(jpeg.data(), size).empty()) << size;
    // A segment after the first scan is picture data, not a header.
    Bytes late = encodeJpeg(quadrants(16, 16));
    const Bytes segment = iccSegment(1, 1, a);
    // The last two bytes are the end marker, so the segment lands behind the scan's data.
    late.insert(late.end() - 2, segment.begin(), segment.end());
    EXPECT_TRUE(imglib::jpegIccProfile(late.data(), late.size()).empty());
}

TEST(WebpIccChunk, FindsTheProfileAfterTheExtendedHeader)
{
    const Bytes profile = displayP3Profile();
    const Bytes webp = encodeWebpWithIcc(quadrants(16, 16), profile);
    // The second argument is the number of bytes at hand, the third the size of the whole file;
    // here they are equal. The result is a position in the file, not a copy, so the bytes are cut
    // out for the comparison.
    const auto range = imglib::webpIccChunk(webp.data(), webp.size(), webp.size());
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(Bytes(webp.begin() + std::ptrdiff_t(range->offset),
                  webp.begin() + std::ptrdiff_t(range->offset + range->size)),
        profile);
}

TEST(WebpIccChunk, NoneWhereThereIsNone)
{
    const Bytes plain = encodeWebpWithIcc(quadrants(16, 16), {});
    EXPECT_FALSE(imglib::webpIccChunk(plain.data(), plain.size(), plain.size()).has_value());
    const Bytes tagged = encodeWebpWithIcc(quadrants(16, 16), displayP3Profile());
    // The head is one byte short of what the search needs, although the file size given is the
    // true one.
    EXPECT_FALSE(
        imglib::webpIccChunk(tagged.data(), imglib::kWebpIccHeadBytes - 1, tagged.size()).has_value());
    // The chunk claims more than the file holds.
    EXPECT_FALSE(imglib::webpIccChunk(tagged.data(), tagged.size(), 200).has_value());
}

} // namespace
