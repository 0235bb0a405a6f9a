// The helper's blocks in memfds: a memfd the program maps is never written
// for another picture until the program returns it; a returned one takes the
// next picture its size fits.
#include "decoder/SharedBlocks.h"

#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>

namespace {

constexpr std::size_t kScreenBlock = std::size_t(8) << 20;

struct Decoded {
    void* start = nullptr;
    decoder::SharedBlocks::Loan loan;
};

// A block made, written, lent with a reply and released, as the helper
// answers a request.
Decoded answer(decoder::SharedBlocks& blocks, std::size_t bytes, std::uint8_t fill)
{
    Decoded decoded;
    decoded.start = blocks.map(bytes);
    EXPECT_NE(decoded.start, nullptr);
    if (decoded.start == nullptr)
        return decoded;
    std::memset(decoded.start, fill, 4096);
    EXPECT_TRUE(blocks.lend(static_cast<std::uint8_t*>(decoded.start) + 24, decoded.loan));
    EXPECT_EQ(decoded.loan.offset, 24u);
    blocks.unmap(decoded.start, bytes);
    return decoded;
}

TEST(SharedBlocksTest, MemfdTheProgramHoldsIsNotReusedUntilReturned)
{
    decoder::SharedBlocks blocks;
    const Decoded first = answer(blocks, kScreenBlock, 1);
    const Decoded second = answer(blocks, kScreenBlock, 2);
    EXPECT_NE(second.loan.id, first.loan.id);
    blocks.returned(first.loan.id, false);
    const Decoded third = answer(blocks, kScreenBlock, 3);
    EXPECT_EQ(third.loan.id, first.loan.id) << "the returned memfd takes the next picture";
    EXPECT_EQ(third.start, first.start) << "and stays mapped, its pages in place";
    // The picture the program still shows kept its pixels.
    std::uint8_t pixel = 0;
    ASSERT_EQ(pread(second.loan.fd, &pixel, 1, 0), 1);
    EXPECT_EQ(pixel, 2);
}

TEST(SharedBlocksTest, MemfdIsSealedAgainstResizingAndStillWritable)
{
    decoder::SharedBlocks blocks;
    const Decoded decoded = answer(blocks, kScreenBlock, 5);
    const int seals = fcntl(decoded.loan.fd, F_GET_SEALS);
    EXPECT_EQ(seals & (F_SEAL_GROW | F_SEAL_SHRINK), F_SEAL_GROW | F_SEAL_SHRINK);
    EXPECT_EQ(seals & F_SEAL_WRITE, 0) << "the next picture is written into it";
}

TEST(SharedBlocksTest, IdleMemoryGoesWhenTheProgramHoldsNothingOrTheSizeChanges)
{
    decoder::SharedBlocks blocks;
    const Decoded shown = answer(blocks, kScreenBlock, 1);
    blocks.returned(shown.loan.id, true);
    EXPECT_NE(answer(blocks, kScreenBlock, 2).loan.id, shown.loan.id) << "the end of a show frees it";

    decoder::SharedBlocks resized;
    const Decoded large = answer(resized, kScreenBlock, 1);
    resized.returned(large.loan.id, false);
    const Decoded small = answer(resized, kScreenBlock / 4, 2);
    EXPECT_NE(small.loan.id, large.loan.id) << "a much smaller block would keep unused pages resident";
}

TEST(SharedBlocksTest, OnlyLiveBlocksAreLent)
{
    decoder::SharedBlocks blocks;
    decoder::SharedBlocks::Loan loan;
    int outside = 0;
    EXPECT_FALSE(blocks.lend(&outside, loan));
    void* start = blocks.map(kScreenBlock);
    ASSERT_NE(start, nullptr);
    blocks.unmap(start, kScreenBlock);
    EXPECT_FALSE(blocks.lend(start, loan)) << "a released block";
}

} // namespace
