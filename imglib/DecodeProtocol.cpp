#include "imglib/DecodeProtocol.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imglib/DibBlock.h"

namespace imglib {

namespace {

#ifdef MADV_POPULATE_READ
constexpr int kPopulateRead = MADV_POPULATE_READ;
#else
constexpr int kPopulateRead = 22; // the kernel's value; older headers lack it
#endif
constexpr std::size_t kHeaderBytes = 40;
constexpr std::uint32_t kMaxTableEntries = 256;
constexpr int kRequiredSeals = F_SEAL_GROW | F_SEAL_SHRINK;
constexpr std::size_t kPageBytes = 4096;
constexpr std::uint32_t kOffsetAlignment = 8;
// Room for a few descriptors: a hostile sender's extras must still arrive
// whole (MSG_CTRUNC would leave them half received) so they can be closed.
constexpr std::size_t kMaxDescriptors = 8;

union ControlBuffer {
    char bytes[CMSG_SPACE(sizeof(int) * kMaxDescriptors)];
    cmsghdr align;
};

bool isLibraryFailure(std::int32_t code)
{
    return code == kImgLibOutOfMemory || code == kImgLibBadArgument || code == kImgLibUnsupported;
}

// Keeps the first descriptor of the message and closes the rest.
int takeDescriptors(msghdr& message)
{
    int kept = -1;
    for (cmsghdr* control = CMSG_FIRSTHDR(&message); control != nullptr;
         control = CMSG_NXTHDR(&message, control)) {
        if (control->cmsg_level != SOL_SOCKET || control->cmsg_type != SCM_RIGHTS)
            continue;
        const std::size_t count = (control->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(control) + i * sizeof(int), sizeof(int));
            if (kept < 0)
                kept = fd;
            else
                close(fd);
        }
    }
    return kept;
}

bool indicesBelow(const std::uint8_t* rows, std::size_t stride, std::size_t width, std::size_t height,
    std::uint32_t colours)
{
    if (colours == kMaxTableEntries)
        return true;
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = rows + y * stride;
        for (std::size_t x = 0; x < width; ++x)
            if (row[x] >= colours)
                return false;
    }
    return true;
}

} // namespace

bool sendMessage(int socket, const void* data, std::size_t size, int fd)
{
    iovec part { const_cast<void*>(data), size };
    msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    ControlBuffer control {};
    if (fd >= 0) {
        message.msg_control = control.bytes;
        message.msg_controllen = CMSG_SPACE(sizeof(int));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
    }
    ssize_t sent = -1;
    do
        sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(size);
}

long receiveMessage(int socket, void* data, std::size_t size, int& fd)
{
    fd = -1;
    iovec part { data, size };
    msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    ControlBuffer control {};
    message.msg_control = control.bytes;
    message.msg_controllen = sizeof(control.bytes);
    ssize_t got = -1;
    do
        got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return -1;
    fd = takeDescriptors(message);
    if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
        if (fd >= 0)
            close(fd);
        fd = -1;
        return -1;
    }
    return static_cast<long>(got);
}

namespace {

struct Layout {
    std::size_t stride = 0;
    std::size_t tableBytes = 0;
};

// The checks of isWellFormedBlock that the header alone answers.
bool wellFormedLayout(const BitmapInfoHeader& header, std::size_t bytes, Layout& layout)
{
    if (header.biSize != kHeaderBytes || header.biPlanes != 1 || header.biCompression != kBiRgb)
        return false;
    if (header.biWidth < 1 || header.biWidth > kImgLibMaxDimension || header.biHeight < 1
        || header.biHeight > kImgLibMaxDimension)
        return false;
    const bool trueColour = header.biBitCount == 32 && header.biClrUsed == 0;
    const bool indexed
        = header.biBitCount == 8 && header.biClrUsed >= 1 && header.biClrUsed <= kMaxTableEntries;
    if (!trueColour && !indexed)
        return false;
    layout.stride = (std::size_t(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    layout.tableBytes = 4 * std::size_t(header.biClrUsed);
    const std::size_t rowBytes = layout.stride * std::size_t(header.biHeight);
    return header.biSizeImage == rowBytes && bytes == kHeaderBytes + layout.tableBytes + rowBytes;
}

bool indicesInTable(const std::uint8_t* block, const Layout& layout)
{
    BitmapInfoHeader header {};
    std::memcpy(&header, block, kHeaderBytes);
    return indicesBelow(block + kHeaderBytes + layout.tableBytes, layout.stride, std::size_t(header.biWidth),
        std::size_t(header.biHeight), header.biClrUsed);
}

// Whether the memfd holds the block the reply names, sealed so that its size
// cannot change under a mapping; `end` is then the bytes to map.
bool memfdHolds(int fd, const DecodeReply& reply, std::size_t& end)
{
    struct stat status { };
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0
        || (fcntl(fd, F_GET_SEALS) & kRequiredSeals) != kRequiredSeals)
        return false;
    // The header lies inside the first page, which this process then owns.
    if (reply.offset % kOffsetAlignment != 0 || reply.offset + kHeaderBytes > kPageBytes)
        return false;
    const auto size = std::uint64_t(status.st_size);
    if (reply.bytes < kHeaderBytes || reply.offset > size || reply.bytes > size - reply.offset)
        return false;
    end = static_cast<std::size_t>(reply.offset + reply.bytes);
    return true;
}

// A write makes the page holding the header this process's own copy: what
// the helper writes to the memfd from now on no longer reaches it.
void ownPageOf(std::uint8_t* header)
{
    volatile std::uint8_t* first = header;
    *first = *first;
}

// An 8-bit block copied into this process and checked there, or
// kImgLibUnsupported.
int copyIndexed(const std::uint8_t* shared, std::size_t bytes, DibPtr& out)
{
    BitmapInfoHeader header {};
    std::memcpy(&header, shared, kHeaderBytes);
    DibPtr copy;
    if (const int error
        = makeDib(DibShape { header.biWidth, header.biHeight, header.biBitCount, header.biClrUsed }, copy);
        error != kImgLibNoError)
        return error;
    auto* own = reinterpret_cast<std::uint8_t*>(copy.get());
    std::memcpy(own + kHeaderBytes, shared + kHeaderBytes, bytes - kHeaderBytes);
    Layout layout;
    if (!wellFormedLayout(copy->header, bytes, layout) || !indicesInTable(own, layout))
        return kImgLibUnsupported;
    out = std::move(copy);
    return kImgLibNoError;
}

// The mapped block as the reply's block: kept in the mapping when it is a
// 32-bit one, copied otherwise.
int admit(ReplyBlock mapped, std::size_t bytes, ReplyBlock& out)
{
    auto* block = reinterpret_cast<std::uint8_t*>(mapped.dib);
    ownPageOf(block);
    Layout layout;
    if (!wellFormedLayout(mapped.dib->header, bytes, layout)) {
        releaseReplyBlock(mapped);
        return kImgLibUnsupported;
    }
    if (mapped.dib->header.biBitCount == 32) {
        out = mapped;
        return kImgLibNoError;
    }
    DibPtr copy;
    const int code = copyIndexed(block, bytes, copy);
    const std::uint32_t loan = mapped.loan;
    releaseReplyBlock(mapped);
    if (code == kImgLibNoError)
        out = ReplyBlock { copy.release(), nullptr, 0, loan };
    return code;
}

} // namespace

bool isWellFormedBlock(const std::uint8_t* block, std::size_t bytes)
{
    if (bytes < kHeaderBytes)
        return false;
    BitmapInfoHeader header {};
    std::memcpy(&header, block, kHeaderBytes);
    Layout layout;
    return wellFormedLayout(header, bytes, layout)
        && (header.biBitCount == 32 || indicesInTable(block, layout));
}

int readDecodeReply(const void* message, std::size_t size, int fd, ReplyBlock& out)
{
    out = ReplyBlock {};
    DecodeReply reply;
    if (size != sizeof reply)
        return kImgLibUnsupported;
    std::memcpy(&reply, message, sizeof reply);
    if (reply.magic != kDecodeReplyMagic)
        return kImgLibUnsupported;
    if (reply.code != kImgLibNoError)
        return isLibraryFailure(reply.code) ? reply.code : kImgLibUnsupported;
    std::size_t end = 0;
    if (!memfdHolds(fd, reply, end))
        return kImgLibUnsupported;
    // Copy-on-write, so that nothing written here reaches the helper's file.
    void* mapped = mmap(nullptr, end, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED)
        return kImgLibOutOfMemory;
    // Mapped for reading in one call instead of a fault for every page the
    // painter touches (MAP_POPULATE would copy every page of a writable
    // private mapping). An older kernel just faults them in.
    madvise(mapped, end, kPopulateRead);
    auto* block = static_cast<std::uint8_t*>(mapped) + reply.offset;
    return admit(ReplyBlock { reinterpret_cast<PackedDib*>(block), mapped, end, reply.loan },
        static_cast<std::size_t>(reply.bytes), out);
}

void releaseReplyBlock(ReplyBlock& block)
{
    if (block.mapping != nullptr)
        munmap(block.mapping, block.mappedBytes);
    else
        DIBFree(block.dib);
    block = ReplyBlock {};
}

} // namespace imglib
