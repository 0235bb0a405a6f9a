#include "imglib/JpegParallelIndex.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "imglib/JpegBitReader.h"
#include "imglib/JpegEntropyWalk.h"
#include "imglib/WorkThread.h"

namespace imglib {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
// The MCU starts of a chunk's own walk that the walk before may meet; walks
// fall into step within a few MCUs.
constexpr std::size_t kWindowMcus = 32;

// An MCU start as one walk found it: where its first bit is (the byte's
// offset times 8, plus the bit's place), and the walk's counts up to it.
struct Mark {
    std::uint64_t key = 0;
    std::uint64_t mcus = 0;
    std::uint64_t bits = 0; // stuffing not counted
    DcValues dc {};
};

struct Walk {
    JpegBitReader reader;
    std::uint64_t mcus = 0;
    DcValues dc {};
};

struct Chunk {
    std::size_t begin = 0; // the byte its own walk begins at
    std::vector<Mark> window; // the first MCU starts of its own walk
    std::optional<Walk> walk; // its own walk, where the window ends
    Mark out; // where its walk met the next chunk's window
    std::size_t met = 0; // the mark of the next chunk's window it met
    Mark truth; // the true counts at its first MCU start known right
};

std::uint64_t keyOf(const JpegBitReader& reader, std::size_t floor)
{
    unsigned bit = 0;
    const std::size_t offset = reader.nextBitOffset(floor, bit);
    return std::uint64_t(offset) * 8 + bit;
}

Mark markOf(const Walk& walk, std::size_t floor)
{
    return { keyOf(walk.reader, floor), walk.mcus, walk.reader.bitsRead(), walk.dc };
}

// Where the entropy-coded data ends: the first marker after `from`.
std::size_t dataEndFrom(const std::uint8_t* jpeg, std::size_t size, std::size_t from)
{
    for (std::size_t at = from; at < size; at += 2) {
        const void* found = std::memchr(jpeg + at, kMarker, size - at);
        if (found == nullptr)
            return size;
        at = std::size_t(static_cast<const std::uint8_t*>(found) - jpeg);
        if (at + 1 >= size || jpeg[at + 1] != 0)
            return at;
    }
    return size;
}

// Runs job(i) for every i below `count`, each on a thread of its own but the
// first, which runs on this one, as does a job whose thread cannot start.
// True when every job is.
template <typename Job> bool runOnThreads(std::size_t count, const Job& job)
{
    std::vector<char> done(count, 0); // not vector<bool>: threads write apart
    std::vector<std::unique_ptr<WorkThread>> threads;
    std::vector<std::size_t> here { 0 };
    for (std::size_t i = 1; i < count; ++i) {
        auto thread = std::make_unique<WorkThread>([&done, &job, i] { done[i] = job(i) ? 1 : 0; });
        if (thread->started())
            threads.push_back(std::move(thread));
        else
            here.push_back(i);
    }
    for (const std::size_t i : here)
        done[i] = job(i) ? 1 : 0;
    threads.clear(); // waits for them
    return std::all_of(done.begin(), done.end(), [](char ok) { return ok != 0; });
}

class ParallelWalk {
public:
    ParallelWalk(const std::uint8_t* jpeg, std::size_t size, JpegEntropyIndex& index)
        : jpeg_(jpeg)
        , size_(size)
        , index_(index)
        , total_(index.mcusAcross * index.mcuRows)
    { }

    bool cut(unsigned threads, std::size_t minChunkBytes)
    {
        const std::size_t begin = index_.headerBytes, end = dataEnd_ = dataEndFrom(jpeg_, size_, begin);
        const std::size_t count
            = std::min<std::size_t>(threads, (end - begin) / std::max<std::size_t>(minChunkBytes, 1));
        if (count < 2)
            return false;
        chunks_.resize(count);
        for (std::size_t i = 1; i < count; ++i) {
            std::size_t at = begin + (end - begin) * i / count;
            if (jpeg_[at - 1] == kMarker) // not the 0 stuffed after a 0xFF
                ++at;
            chunks_[i].begin = at;
        }
        chunks_[0].begin = begin;
        chunks_[0].walk = Walk { JpegBitReader(jpeg_, size_, begin, 0) };
        return true;
    }

    bool run()
    {
        for (std::size_t i = 1; i < chunks_.size(); ++i)
            if (!openWindow(chunks_[i], i + 1 < chunks_.size() ? chunks_[i + 1].begin : dataEnd_))
                return false;
        if (!runOnThreads(chunks_.size() - 1, [this](std::size_t i) { return walkToNext(i); }) || !settle())
            return false;
        index_.rowStarts.assign(std::size_t(index_.mcuRows) + 1, {});
        return runOnThreads(chunks_.size(), [this](std::size_t i) { return recordRows(i); });
    }

private:
    // The chunk's own walk from its first byte, as if an MCU began there,
    // up to a full window of MCU starts. Where it meets a code no table
    // has, or a run past a block's end, it is out of step: it begins again
    // a bit further on, within the chunk.
    bool openWindow(Chunk& chunk, std::size_t end)
    {
        std::uint64_t key = std::uint64_t(chunk.begin) * 8;
        while (key < std::uint64_t(end) * 8) {
            Walk walk { JpegBitReader(jpeg_, size_, std::size_t(key / 8), unsigned(key % 8)) };
            chunk.window.clear();
            bool stopped = false;
            while (!stopped && chunk.window.size() < kWindowMcus) {
                chunk.window.push_back(markOf(walk, index_.headerBytes));
                stopped = !walkMcu(walk.reader, index_, walk.dc, nullptr);
                ++walk.mcus;
            }
            if (!stopped) {
                chunk.walk = walk;
                return true;
            }
            key = std::max(key + 1, keyOf(walk.reader, index_.headerBytes));
        }
        return false;
    }

    // Chunk i's walk on to where it meets an MCU start of chunk i + 1's
    // window.
    bool walkToNext(std::size_t i)
    {
        Chunk& chunk = chunks_[i];
        const Chunk& next = chunks_[i + 1];
        Walk& walk = *chunk.walk;
        const std::uint64_t from = std::uint64_t(next.begin) * 8;
        std::size_t seen = 0;
        while (walk.mcus <= total_) {
            const Mark here = markOf(walk, index_.headerBytes);
            if (here.key >= from) {
                while (seen < next.window.size() && next.window[seen].key < here.key)
                    ++seen;
                if (seen == next.window.size())
                    return false;
                if (next.window[seen].key == here.key) {
                    chunk.out = here;
                    chunk.met = seen;
                    return true;
                }
            }
            if (!walkMcu(walk.reader, index_, walk.dc, nullptr))
                return false;
            ++walk.mcus;
        }
        return false;
    }

    // The true counts where each chunk's walk is known right: the first
    // chunk's from the start, each next one's from where the walk before
    // met it, its own counts there shifted by what the walk before counted.
    bool settle()
    {
        const Mark start { std::uint64_t(index_.headerBytes) * 8, 0, 0, {} };
        chunks_[0].truth = start;
        for (std::size_t i = 0; i + 1 < chunks_.size(); ++i) {
            const Chunk& chunk = chunks_[i];
            const Mark& in = i == 0 ? start : chunk.window[chunks_[i - 1].met];
            Mark& next = chunks_[i + 1].truth;
            next.key = chunk.out.key;
            next.mcus = chunk.truth.mcus + (chunk.out.mcus - in.mcus);
            next.bits = chunk.truth.bits + (chunk.out.bits - in.bits);
            for (std::size_t c = 0; c < index_.components; ++c)
                next.dc[c] = chunk.truth.dc[c] + (chunk.out.dc[c] - in.dc[c]);
            if (next.mcus <= chunk.truth.mcus || next.mcus >= total_)
                return false;
        }
        return true;
    }

    // Chunk i walked again from its true counts, recording the row starts
    // up to the next chunk's (or the end of the data).
    bool recordRows(std::size_t i)
    {
        const Mark& truth = chunks_[i].truth;
        const bool last = i + 1 == chunks_.size();
        const std::uint64_t end = last ? total_ : chunks_[i + 1].truth.mcus;
        const auto startBit = unsigned(truth.key % 8);
        JpegBitReader reader(jpeg_, size_, std::size_t(truth.key / 8), startBit);
        DcValues dc = truth.dc;
        for (std::uint64_t mcu = truth.mcus; mcu < end; ++mcu) {
            DcValues* first = nullptr;
            if (mcu % index_.mcusAcross == 0) {
                JpegEntropyIndex::RowStart& start = index_.rowStarts[std::size_t(mcu / index_.mcusAcross)];
                start = rowStartAt(reader, index_.headerBytes, truth.bits, startBit);
                first = &start.firstDc;
            }
            if (!walkMcu(reader, index_, dc, first))
                return false;
        }
        if (!last)
            return keyOf(reader, index_.headerBytes) == chunks_[i + 1].truth.key;
        index_.rowStarts.back() = rowStartAt(reader, index_.headerBytes, truth.bits, startBit);
        return true;
    }

    const std::uint8_t* jpeg_;
    std::size_t size_;
    JpegEntropyIndex& index_;
    std::uint64_t total_; // MCUs in the scan
    std::size_t dataEnd_ = 0; // of the entropy-coded data
    std::vector<Chunk> chunks_;
};

} // namespace

bool walkInParallel(const std::uint8_t* jpeg, std::size_t size, JpegEntropyIndex& index, unsigned threads,
    std::size_t minChunkBytes)
{
    ParallelWalk walk(jpeg, size, index);
    return threads >= 2 && walk.cut(threads, minChunkBytes) && walk.run();
}

} // namespace imglib
