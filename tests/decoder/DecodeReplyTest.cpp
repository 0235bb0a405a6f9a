// The program's reading of a helper's reply, against a helper that keeps
// writing to the memfd it lent: what was checked is what the program reads.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "imglib/DecodeProtocol.h"

namespace {

constexpr std::uint32_t kOffset = 24; // where the helper's blocks start in their memfds

// A memfd as the helper lends it, with the helper's own writable mapping.
class LentMemfd {
public:
    // The block at `offset`; a page to spare after it, as a reused memfd has.
    LentMemfd(std::int32_t width, std::int32_t height, unsigned bitCount, unsigned colours,
        int seals = F_SEAL_GROW | F_SEAL_SHRINK, std::uint32_t offset = kOffset)
        : offset_(offset)
    {
        // Rows are padded to whole 32-bit words: 3 pixels of 8 bits give (24 + 31) / 32 * 4 = 4
        // bytes.
        const std::size_t stride = (std::size_t(width) * bitCount + 31) / 32 * 4;
        // Header, colour table and rows: 16 by 8 pixels of 8 bits with 4 colours take 40 + 16 +
        // 128 = 184 bytes.
        blockBytes_ = 40 + 4 * std::size_t(colours) + stride * std::size_t(height);
        // Rounds up to whole pages and adds one: 24 + 184 = 208 bytes give 4096 + 4096 = 8192.
        bytes_ = (offset + blockBytes_ + 4095) / 4096 * 4096 + 4096;
        // Without MFD_ALLOW_SEALING the seals below would be refused.
        fd_ = memfd_create("test-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        EXPECT_EQ(ftruncate(fd_, off_t(bytes_)), 0);
        // The size is set before this, as F_SEAL_GROW forbids any later growth. The seals fix only
        // the size, so the mapping can still be written, which the tests rely on.
        EXPECT_EQ(fcntl(fd_, F_ADD_SEALS, seals), 0);
        void* start = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        EXPECT_NE(start, MAP_FAILED);
        shared_ = static_cast<std::uint8_t*>(start);
        BitmapInfoHeader& header = block()->header;
        header.biSize = 40;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = std::uint16_t(bitCount);
        header.biSizeImage = std::uint32_t(stride * std::size_t(height));
        header.biClrUsed = colours;
        // dibPixels() is given nothing but the block, so the header must be filled in before it
        // can find the rows.
        std::memset(dibPixels(block()), 0, header.biSizeImage);
    }
    ~LentMemfd()
    {
        munmap(shared_, bytes_);
        close(fd_);
    }
    LentMemfd(const LentMemfd&) = delete;
    LentMemfd& operator=(const LentMemfd&) = delete;

    PackedDib* block() { return reinterpret_cast<PackedDib*>(shared_ + offset_); }
    // An honest reply for the block; tests that need a false one change the copy they get. The
    // loan number has no meaning here beyond being found again in the block read.
    imglib::DecodeReply reply() const
    {
        imglib::DecodeReply message;
        message.bytes = blockBytes_;
        message.offset = offset_;
        message.loan = 7;
        return message;
    }
    int read(const imglib::DecodeReply& message, imglib::ReplyBlock& out) const
    {
        return imglib::readDecodeReply(&message, sizeof message, fd_, out);
    }
    std::size_t bytes() const { return bytes_; }

private:
    std::uint32_t offset_ = kOffset;
    int fd_ = -1;
    std::size_t bytes_ = 0;
    std::size_t blockBytes_ = 0;
    std::uint8_t* shared_ = nullptr;
};

// Releases the block at the end of the scope, also when an ASSERT leaves the test early. Declare
// it after the memfd and the block, so that it goes before them, and only once a read has
// succeeded.
struct Released {
    imglib::ReplyBlock& block;
    ~Released() { imglib::releaseReplyBlock(block); }
};

TEST(DecodeReplyTest, CheckedGeometryIsTheGeometryReadWhateverTheHelperWritesLater)
{
    LentMemfd memfd(64, 48, 32, 0);
    imglib::ReplyBlock block;
    ASSERT_EQ(memfd.read(memfd.reply(), block), kImgLibNoError);
    const Released release { block };
    EXPECT_EQ(block.loan, 7u);
    ASSERT_NE(block.mapping, nullptr) << "a 32-bit block stays in the memfd";
    // A helper taken over claims a picture far larger than the mapping.
    memfd.block()->header.biWidth = 60000;
    memfd.block()->header.biHeight = 60000;
    memfd.block()->header.biSizeImage = 0xFFFFFFF0u;
    // The program's header keeps the checked values, so it cannot be the memory the helper has
    // just overwritten.
    EXPECT_EQ(block.dib->header.biWidth, 64);
    EXPECT_EQ(block.dib->header.biHeight, 48);
    EXPECT_EQ(block.dib->header.biSizeImage, 64u * 48 * 4);
    // Rows are the helper's pixels: they reach the program as they are.
    dibPixels(memfd.block())[40 * 4 * 64] = 0xAB;
    // Byte 40 * 256 = 10240 of the rows lies at 24 + 40 + 10240 = 10304 in the memfd, well past
    // the page that holds the header.
    EXPECT_EQ(dibPixels(block.dib)[40 * 4 * 64], 0xAB);
}

TEST(DecodeReplyTest, IndexedBlockIsCopiedSoLaterIndicesCannotLeaveItsTable)
{
    LentMemfd memfd(16, 8, 8, 4);
    // With 4 colours, 3 is the highest index allowed, so the block passes the check.
    dibPixels(memfd.block())[5] = 3;
    imglib::ReplyBlock block;
    ASSERT_EQ(memfd.read(memfd.reply(), block), kImgLibNoError);
    const Released release { block };
    EXPECT_EQ(block.mapping, nullptr) << "an 8-bit block is this process's copy";
    EXPECT_EQ(block.loan, 7u);
    // Index 200 would reach far beyond the 4 colours if the program still read the helper's
    // memory.
    dibPixels(memfd.block())[5] = 200;
    EXPECT_EQ(dibPixels(block.dib)[5], 3);
}

TEST(DecodeReplyTest, RepliesTheProgramCannotRelyOnAreRefused)
{
    {
        LentMemfd indexed(16, 8, 8, 4);
        // One past the last index, 3.
        dibPixels(indexed.block())[9] = 4;
        imglib::ReplyBlock block;
        EXPECT_EQ(indexed.read(indexed.reply(), block), kImgLibUnsupported) << "an index past the table";
    }
    {
        // F_SEAL_SHRINK is left out: touching a mapped page beyond the end of a shortened file
        // kills the process with SIGBUS.
        LentMemfd resizable(16, 8, 32, 0, F_SEAL_GROW);
        imglib::ReplyBlock block;
        EXPECT_EQ(resizable.read(resizable.reply(), block), kImgLibUnsupported)
            << "a memfd the helper could shrink under the mapping";
    }
    // One thing is wrong in each row. Offset 28 is no multiple of 8, as 24 is. A 40-byte header at
    // 4064 ends at 4104, past 4096, though its block still fits. The honest length is 40 + 512 =
    // 552 bytes: 8192 more passes the end of the 8192-byte memfd, and 4 fewer cuts the last row.
    const struct {
        const char* what;
        std::uint32_t offset;
        std::int64_t extraBytes;
    } cases[] = {
        { "an offset off the header's alignment", kOffset + 4, 0 },
        { "a header across the first page's end", 4096 - 32, 0 },
        { "a block past the memfd's end", kOffset, 8192 },
        { "a block shorter than its rows", kOffset, -4 },
    };
    for (const auto& row : cases) {
        LentMemfd memfd(16, 8, 32, 0, F_SEAL_GROW | F_SEAL_SHRINK, row.offset);
        imglib::DecodeReply message = memfd.reply();
        // The sum is made in signed numbers so that a row can take bytes away: 552 - 4 = 548.
        message.bytes = std::uint64_t(std::int64_t(message.bytes) + row.extraBytes);
        imglib::ReplyBlock block;
        EXPECT_EQ(memfd.read(message, block), kImgLibUnsupported) << row.what;
        // A refused reply leaves no block behind, so there is nothing to release here.
        EXPECT_EQ(block.dib, nullptr) << row.what;
    }
}

} // namespace
