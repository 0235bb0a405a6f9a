#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// One scratch file per fuzzing process, in $TMPDIR (or /tmp), that each input
// is written to before the code under test reads it as a file: named
// stem.PID followed by `suffix`. Removed when the process ends normally.
class FuzzScratchFile {
public:
    explicit FuzzScratchFile(const std::string& stem, const std::string& suffix = "")
    {
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + stem + "." + std::to_string(getpid())
            + suffix;
    }
    ~FuzzScratchFile() { unlink(path_.c_str()); }
    FuzzScratchFile(const FuzzScratchFile&) = delete;
    FuzzScratchFile& operator=(const FuzzScratchFile&) = delete;

    // Replaces the file's contents with the input; aborts when it cannot,
    // since every later check would then test the wrong bytes.
    const std::string& write(const std::uint8_t* data, std::size_t size)
    {
        const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            std::abort();
        for (std::size_t done = 0; done < size;) {
            const ssize_t wrote = ::write(fd, data + done, size - done);
            if (wrote <= 0)
                std::abort();
            done += std::size_t(wrote);
        }
        close(fd);
        return path_;
    }

private:
    std::string path_;
};

// Stops the run with the fuzzer's crash report when a property fails, in
// every build type (assert would vanish under NDEBUG).
inline void fuzzCheck(bool property)
{
    if (!property)
        std::abort();
}
