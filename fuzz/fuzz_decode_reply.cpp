// Feeds arbitrary bytes to the program's reading of a decoder helper's reply,
// as a helper taken over by a hostile picture could send it: the first byte
// chooses whether a memfd comes with the message and whether it is sealed
// against resizing (and whether the reply's byte count is made to match it,
// so that the block checks are reached), the next bytes are the message, the
// rest is the memfd's content. Seeds in fuzz/reply-seeds are replies of the
// real helper. Beyond the sanitizers it checks that an accepted block is one
// the viewer can read whole: its rows inside the mapping, every colour index
// inside the table.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "imglib/DecodeProtocol.h"

namespace {

constexpr std::size_t kMessageBytes = sizeof(imglib::DecodeReply);
constexpr std::uint8_t kSendMemfd = 1;
constexpr std::uint8_t kSealFully = 2;
constexpr std::uint8_t kMatchBytes = 4;

int memfdWith(const std::uint8_t* data, std::size_t size, bool sealFully)
{
    const int fd = memfd_create("fuzz-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        std::abort();
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    fcntl(fd, F_ADD_SEALS, sealFully ? F_SEAL_GROW | F_SEAL_SHRINK : F_SEAL_GROW);
    return fd;
}

// Everything the viewer and its painter read of a block.
void readWhole(const imglib::ReplyBlock& block)
{
    const PackedDib* dib = block.dib;
    const BitmapInfoHeader& header = dib->header;
    const std::size_t stride = dibRowStride(dib);
    const std::uint8_t* rows = dibPixels(dib);
    if (block.mapping != nullptr
        && rows + stride * std::size_t(header.biHeight)
            > static_cast<const std::uint8_t*>(block.mapping) + block.mappedBytes)
        std::abort();
    unsigned sum = 0;
    for (std::uint32_t i = 0; i < header.biClrUsed; ++i)
        sum += dibColourTable(dib)[i].rgbRed;
    for (std::int32_t y = 0; y < header.biHeight; ++y)
        for (std::int32_t x = 0; x < header.biWidth; ++x) {
            const std::uint8_t value = rows[std::size_t(y) * stride + std::size_t(x) * header.biBitCount / 8];
            if (header.biBitCount == 8 && value >= header.biClrUsed)
                std::abort();
            sum += value;
        }
    if (sum == 0xFFFFFFFFu)
        std::abort(); // keeps the reads
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    const std::size_t messageBytes = std::min(size - 1, kMessageBytes);
    std::uint8_t message[kMessageBytes] = {};
    std::memcpy(message, data + 1, messageBytes);
    const std::uint8_t* content = data + 1 + messageBytes;
    const std::size_t contentBytes = size - 1 - messageBytes;
    if ((flags & kMatchBytes) != 0 && messageBytes == kMessageBytes) {
        std::uint32_t offset = 0;
        std::memcpy(&offset, message + offsetof(imglib::DecodeReply, offset), sizeof offset);
        const std::uint64_t bytes = contentBytes - std::min<std::size_t>(offset, contentBytes);
        std::memcpy(message + offsetof(imglib::DecodeReply, bytes), &bytes, sizeof bytes);
    }
    const int fd
        = (flags & kSendMemfd) != 0 ? memfdWith(content, contentBytes, (flags & kSealFully) != 0) : -1;
    imglib::ReplyBlock block;
    if (imglib::readDecodeReply(message, messageBytes, fd, block) == kImgLibNoError) {
        readWhole(block);
        imglib::releaseReplyBlock(block);
    }
    if (fd >= 0)
        close(fd);
    return 0;
}
