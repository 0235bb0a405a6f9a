// The resident memory of a process and its descendants together, each page
// counted once however many of them map it (the libraries' code, a block the
// program and its helper share): the distinct page frames of their present
// pages, read from /proc/PID/pagemap (frame numbers need root). Sampled every
// INTERVAL_MS while the process lives; the highest is written to OUT (KiB)
// at each new high.
//
//   tree_rss PID INTERVAL_MS OUT
//
// Ends when the process has ended or on SIGTERM. Exit 2 when the frames
// cannot be read (not root).

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kPresent = std::uint64_t(1) << 63;
constexpr std::uint64_t kFrameMask = (std::uint64_t(1) << 55) - 1;
constexpr std::size_t kEntriesPerRead = 4096;

volatile std::sig_atomic_t stopped = 0;
void stop(int)
{
    stopped = 1;
}

bool alive(pid_t pid)
{
    return ::access(("/proc/" + std::to_string(pid)).c_str(), F_OK) == 0;
}

// The process and its descendants alive now.
void collectTree(pid_t pid, std::vector<pid_t>& into)
{
    into.push_back(pid);
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
    std::ifstream ids(tasks + std::to_string(pid) + "/children");
    for (pid_t child = 0; ids >> child;)
        collectTree(child, into);
}

// Adds the frames of the process's present pages; false when its frame
// numbers read as zero (no right to them).
bool addFrames(pid_t pid, std::unordered_set<std::uint64_t>& frames)
{
    const std::string base = "/proc/" + std::to_string(pid);
    std::ifstream maps(base + "/maps");
    const int pagemap = ::open((base + "/pagemap").c_str(), O_RDONLY);
    if (pagemap < 0)
        return true; // ended meanwhile
    const std::uint64_t page = std::uint64_t(::sysconf(_SC_PAGESIZE));
    std::vector<std::uint64_t> entries(kEntriesPerRead);
    bool framesSeen = false;
    bool presentSeen = false;
    for (std::string line; std::getline(maps, line);) {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        char dash = 0;
        std::istringstream(line) >> std::hex >> start >> dash >> end;
        for (std::uint64_t at = start / page; at < end / page;) {
            const std::size_t count = std::size_t(std::min<std::uint64_t>(kEntriesPerRead, end / page - at));
            const ssize_t got = ::pread(
                pagemap, entries.data(), count * sizeof(std::uint64_t), off_t(at * sizeof(std::uint64_t)));
            if (got <= 0)
                break;
            for (std::size_t i = 0; i < std::size_t(got) / sizeof(std::uint64_t); ++i) {
                if ((entries[i] & kPresent) == 0)
                    continue;
                presentSeen = true;
                const std::uint64_t frame = entries[i] & kFrameMask;
                framesSeen = framesSeen || frame != 0;
                frames.insert(frame);
            }
            at += count;
        }
    }
    ::close(pagemap);
    return framesSeen || !presentSeen;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: tree_rss PID INTERVAL_MS OUT\n");
        return 2;
    }
    const pid_t root = pid_t(std::strtol(argv[1], nullptr, 10));
    const auto interval = std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10));
    std::signal(SIGTERM, stop);
    const std::uint64_t pageKib = std::uint64_t(::sysconf(_SC_PAGESIZE)) / 1024;
    std::uint64_t peak = 0;
    std::ofstream(argv[3]) << 0 << '\n';
    while (stopped == 0 && alive(root)) {
        std::vector<pid_t> tree;
        collectTree(root, tree);
        std::unordered_set<std::uint64_t> frames;
        for (const pid_t pid : tree) {
            if (!addFrames(pid, frames)) {
                std::fprintf(
                    stderr, "tree_rss: no page frame numbers in /proc/%d/pagemap (run as root)\n", pid);
                return 2;
            }
        }
        if (frames.size() * pageKib > peak) {
            peak = frames.size() * pageKib;
            std::ofstream(argv[3]) << peak << '\n';
        }
        std::this_thread::sleep_for(interval);
    }
    return 0;
}
