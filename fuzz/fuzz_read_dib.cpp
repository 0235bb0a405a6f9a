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
#include <vector>

#include "fuzz/FuzzScratchFile.h"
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

// A scratch file for each suffix; an input goes to the one its length picks.
class ScratchFiles {
public:
    ScratchFiles()
    {
        for (const char* suffix : kSuffixes)
            files_.push_back(std::make_unique<FuzzScratchFile>("fuzz_read_dib", suffix));
    }
    const std::string& write(const std::uint8_t* data, std::size_t size)
    {
        return files_[size % files_.size()]->write(data, size);
    }

private:
    std::vector<std::unique_ptr<FuzzScratchFile>> files_;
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
