#include "decoder/SharedBlocks.h"

#include <algorithm>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace decoder {

namespace {

// A block up to this size (a 4K screen's is 33 MB) keeps its mapping here
// between pictures.
constexpr std::size_t kMappedWhenNotLiveBytes = std::size_t(64) << 20;
// Larger idle memfds are closed: their memory goes back at once, as the
// library's spare block does.
constexpr std::size_t kLargestIdleBytes = std::size_t(512) << 20;
// The slide on the screen, the next one and the few the program keeps for a
// step back, with room to spare.
constexpr std::size_t kMaxLent = 8;
constexpr std::size_t kMaxIdle = 2;
// A kept memfd takes a block that leaves at most this fraction of it unused.
constexpr std::size_t kSlackDivisor = 4;
constexpr int kSizeSeals = F_SEAL_GROW | F_SEAL_SHRINK;
constexpr std::uint64_t kStatBlockBytes = 512;
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23; // the kernel's value; older headers lack it
#endif

// Whether every page of the first `bytes` of the memfd is there already: its
// last block wrote them all. Mapping them in one call is then cheaper than a
// fault for each page; pages a block never wrote are never brought in.
bool holdsPagesFor(int fd, std::size_t bytes)
{
    struct stat status { };
    return fstat(fd, &status) == 0 && std::uint64_t(status.st_blocks) * kStatBlockBytes >= bytes;
}

bool fits(std::size_t capacity, std::size_t bytes)
{
    return capacity >= bytes && capacity - bytes <= capacity / kSlackDivisor;
}

void* mapShared(int fd, std::size_t bytes)
{
    void* start = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return start == MAP_FAILED ? nullptr : start;
}

void closeMemfd(int fd, void* mapping, std::size_t bytes)
{
    if (mapping != nullptr)
        munmap(mapping, bytes);
    close(fd);
}

} // namespace

SharedBlocks::~SharedBlocks()
{
    for (const Memfd& memfd : memfds_)
        closeMemfd(memfd.fd, memfd.mapping, memfd.bytes);
}

void* SharedBlocks::map(std::size_t bytes)
{
    std::lock_guard lock(mutex_);
    if (void* start = reuse(bytes); start != nullptr)
        return start;
    // The idle memory fits no block of this size: it goes before more comes.
    closeIdle();
    return makeMemfd(bytes);
}

void* SharedBlocks::reuse(std::size_t bytes)
{
    const auto found = std::find_if(memfds_.begin(), memfds_.end(),
        [bytes](const Memfd& memfd) { return memfd.idle() && fits(memfd.bytes, bytes); });
    if (found == memfds_.end())
        return nullptr;
    if (found->mapping == nullptr) {
        found->mapping = mapShared(found->fd, found->bytes);
        if (found->mapping != nullptr && holdsPagesFor(found->fd, bytes))
            madvise(found->mapping, bytes, kPopulateWrite);
    }
    found->live = found->mapping != nullptr;
    return found->mapping;
}

// A fresh memfd's pages come as the block's rows are written, not before.
void* SharedBlocks::makeMemfd(std::size_t bytes)
{
    Memfd memfd;
    memfd.fd = memfd_create("lumaro-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memfd.fd < 0)
        return nullptr;
    memfd.bytes = bytes;
    if (ftruncate(memfd.fd, off_t(bytes)) != 0 || fcntl(memfd.fd, F_ADD_SEALS, kSizeSeals) != 0
        || (memfd.mapping = mapShared(memfd.fd, bytes)) == nullptr) {
        close(memfd.fd);
        return nullptr;
    }
    memfd.id = nextId_++;
    memfd.live = true;
    try {
        memfds_.push_back(memfd);
    } catch (const std::bad_alloc&) {
        closeMemfd(memfd.fd, memfd.mapping, bytes);
        return nullptr;
    }
    return memfd.mapping;
}

void SharedBlocks::unmap(void* start, std::size_t /*bytes*/)
{
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(memfds_.begin(), memfds_.end(),
        [start](const Memfd& memfd) { return memfd.live && memfd.mapping == start; });
    if (found == memfds_.end())
        return;
    found->live = false;
    if (found->bytes > kMappedWhenNotLiveBytes) {
        munmap(found->mapping, found->bytes);
        found->mapping = nullptr;
    }
    trim();
}

SharedBlocks::Memfd* SharedBlocks::findLive(const void* inside)
{
    const auto* byte = static_cast<const std::uint8_t*>(inside);
    for (Memfd& memfd : memfds_) {
        const auto* start = static_cast<const std::uint8_t*>(memfd.mapping);
        if (memfd.live && start != nullptr && byte >= start && byte < start + memfd.bytes)
            return &memfd;
    }
    return nullptr;
}

bool SharedBlocks::lend(const void* inside, Loan& loan)
{
    std::lock_guard lock(mutex_);
    Memfd* memfd = findLive(inside);
    if (memfd == nullptr)
        return false;
    memfd->lent = true;
    loan = Loan { memfd->fd, memfd->id,
        std::uint32_t(
            static_cast<const std::uint8_t*>(inside) - static_cast<const std::uint8_t*>(memfd->mapping)) };
    trim();
    return true;
}

void SharedBlocks::returned(std::uint32_t id, bool lastHeld)
{
    std::lock_guard lock(mutex_);
    for (Memfd& memfd : memfds_)
        if (memfd.lent && memfd.id == id)
            memfd.lent = false;
    if (lastHeld)
        closeIdle();
    trim();
}

void SharedBlocks::closeIdle()
{
    closeWhere([](const Memfd& memfd) { return memfd.idle(); });
}

// Closes large idle memfds, and the oldest idle and lent ones beyond what is
// kept of each.
void SharedBlocks::trim()
{
    std::size_t idle = 0;
    std::size_t lent = 0;
    for (const Memfd& memfd : memfds_) {
        idle += memfd.idle() ? 1 : 0;
        lent += memfd.lent && !memfd.live ? 1 : 0;
    }
    closeWhere([&](const Memfd& memfd) {
        if (memfd.idle() && (idle > kMaxIdle || memfd.bytes > kLargestIdleBytes)) {
            --idle;
            return true;
        }
        if (memfd.lent && !memfd.live && lent > kMaxLent) {
            --lent;
            return true;
        }
        return false;
    });
}

// Oldest first, each memfd once.
template <typename Which> void SharedBlocks::closeWhere(Which which)
{
    auto kept = memfds_.begin();
    for (auto it = memfds_.begin(); it != memfds_.end(); ++it) {
        if (which(*it))
            closeMemfd(it->fd, it->mapping, it->bytes);
        else
            *kept++ = *it;
    }
    memfds_.erase(kept, memfds_.end());
}

} // namespace decoder
