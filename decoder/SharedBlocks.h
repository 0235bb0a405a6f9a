#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "imglib/BlockPool.h"

// The helper's picture blocks, each in a memfd of its own, so that a decoded
// block goes to the program as it is, with no copy. Each memfd is sealed
// against growing and shrinking when it is made; its pages stay shared with
// the program while it shows the picture. A memfd is in one of three states:
//   live: a block of this process is in it;
//   lent: the program maps it (a reply named it, no return has come yet);
//   idle: neither; its pages are kept for the next block it fits, as the
//         library's spare block is in a process of its own.
// A memfd both live and lent is being replied with. Memfds of screen-sized
// blocks stay mapped here when not live, so that the next picture in one
// writes to pages already in place; larger ones are mapped only while live,
// so that what the program holds does not count in this process's address
// space. At most a few memfds are kept lent (the program returns them as it
// releases its slides) and idle; the oldest beyond that are closed. Closing
// one the program still maps takes nothing from the program. All are closed
// when this object goes.
namespace decoder {

class SharedBlocks : public imglib::BlockMemory {
public:
    SharedBlocks() = default;
    ~SharedBlocks() override;
    SharedBlocks(const SharedBlocks&) = delete;
    SharedBlocks& operator=(const SharedBlocks&) = delete;

    void* map(std::size_t bytes) override;
    void unmap(void* start, std::size_t bytes) override;

    // The memfd to hand over with a reply.
    struct Loan {
        int fd = -1; // owned here
        std::uint32_t id = 0;
        std::uint32_t offset = 0; // of `inside` in the memfd
    };
    // Lends the memfd of the live block that holds `inside`. False when no
    // live block holds it.
    bool lend(const void* inside, Loan& loan);

    // The program has unmapped loan `id` (unknown ids are ignored);
    // `lastHeld`: it holds none of ours any more, so idle memory goes too.
    void returned(std::uint32_t id, bool lastHeld);

private:
    struct Memfd {
        int fd = -1;
        std::uint32_t id = 0;
        std::size_t bytes = 0;
        void* mapping = nullptr; // here, or null
        bool live = false;
        bool lent = false;
        bool idle() const { return !live && !lent; }
    };

    Memfd* findLive(const void* inside);
    void* reuse(std::size_t bytes);
    void* makeMemfd(std::size_t bytes);
    void closeIdle();
    void trim();
    template <typename Which> void closeWhere(Which which);

    std::mutex mutex_;
    std::vector<Memfd> memfds_; // oldest first
    std::uint32_t nextId_ = 1;
};

} // namespace decoder
