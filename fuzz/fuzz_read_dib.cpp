// Feeds arbitrary bytes to the picture library through a file, as the viewer
// does: ReadFileIntoDIB, then for small pictures the colour reduction and the
// palette, then DIBFree. A QGuiApplication on Qt's offscreen platform stands
// in for the program's, so SVG drawings (which need its fonts) are drawn too,
// fitted to a screen the size of a common desktop.

#include <QGuiApplication>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "imglib/ImgLib.h"

namespace {

// The suffix is only a format hint, but it decides which reader Qt tries
// first; the input's length picks one so every reader is reached.
constexpr std::array<const char*, 6> kSuffixes = { "", ".png", ".bmp", ".tga", ".gif", ".ppm" };
constexpr std::int64_t kMaxReducedPixels = 64 * 1024;
constexpr unsigned kReducedColours = 16;
constexpr int kDither = 1;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

class ScratchFiles {
public:
    ScratchFiles()
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string folder = tmp != nullptr ? tmp : "/tmp";
        for (std::size_t i = 0; i < kSuffixes.size(); ++i)
            paths_[i] = folder + "/fuzz_read_dib." + std::to_string(getpid()) + kSuffixes[i];
    }
    ~ScratchFiles()
    {
        for (const std::string& path : paths_)
            unlink(path.c_str());
    }
    const std::string& write(const std::uint8_t* data, std::size_t size)
    {
        const std::string& path = paths_[size % paths_.size()];
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            std::abort();
        for (std::size_t done = 0; done < size;) {
            const ssize_t wrote = ::write(fd, data + done, size - done);
            if (wrote <= 0)
                std::abort();
            done += std::size_t(wrote);
        }
        close(fd);
        return path;
    }

private:
    std::array<std::string, kSuffixes.size()> paths_;
};

void exercise(PackedDib* dib)
{
    const std::int64_t pixels = std::int64_t(dib->header.biWidth) * dib->header.biHeight;
    if (pixels > kMaxReducedPixels)
        return;
    PackedDib* reduced = ReduceDIB(dib, kReducedColours, kDither);
    if (reduced == nullptr)
        return;
    delete CreateDIBPalette(reduced);
    if (reduced != dib)
        DIBFree(reduced);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    // Qt gets an argument list of its own: it would take away arguments it
    // recognises from libFuzzer's.
    static int qtArgc = 1;
    static char* qtArgv[] = { (*argv)[0], nullptr };
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: Qt's per-thread font caches would outlive it at exit.
    static const auto* application = new QGuiApplication(qtArgc, qtArgv);
    (void)application;
    SetImgLibScreenSize(kScreenWidth, kScreenHeight);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ScratchFiles files;
    PackedDib* dib = ReadFileIntoDIB(files.write(data, size).c_str());
    if (dib != nullptr) {
        exercise(dib);
        DIBFree(dib);
    }
    return 0;
}
