// The picture library inside the program's own slide-show cycle: a real
// SlideViewer on the platform Qt runs on (offscreen by default; under an X
// server with QT_QPA_PLATFORM=xcb each slide also goes up to the server) loads
// and shows 24-megapixel JPEGs and PNGs, twice over, as a show at delay 0
// does. Printed, per format:
// - the resident memory while the viewer is idle before the show, the peak
//   over the show (VmHWM, in blocks of the picture), and the resident memory
//   after endPresentation against the idle figure, from a show during which
//   the benchmark allocates nothing of its own;
// - from a second show, the median time of loadPicture (after the first two
//   slides, which map fresh blocks; theirs apart), beside a bare TurboJPEG
//   decode of the same file into a reused buffer taken twice on the same
//   slide: right after the slide's paint (the state in which the show's next
//   load starts) and right after another decode (the state in which a decode
//   benchmark runs), so that the cost of the cycle around the decode shows
//   apart from the library's own; and the median time of showPicture.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QRandomGenerator>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <turbojpeg.h>
#include <unistd.h>

#include "bench/BenchSupport.h"
#include "picture/ImgLibAdapter.h"
#include "picture/SlideViewer.h"
#include "platform/QtPlatform.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kPictureWidth = 6000;
constexpr int kPictureHeight = 4000;
constexpr int kPictures = 3;
constexpr int kPasses = 2;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kBlockBytes = 40.0 + 4.0 * kPictureWidth * kPictureHeight;

// A 1920 x 1080 true-colour screen where Qt's offscreen platform has none.
class BenchDisplay : public platform::Display {
public:
    int bitsPerPixel() const override { return 32; }
    int planes() const override { return 1; }
    bool hasPaletteCapability() const override { return false; }
    int paletteSize() const override { return 0; }
    int numColors() const override { return -1; }
    platform::Rect desktopRect() const override { return { 0, 0, kScreenWidth, kScreenHeight }; }
    std::vector<platform::Screen> screens() const override
    {
        return { { 1, desktopRect(), { kScreenWidth, kScreenHeight }, 1.0, 32 } };
    }
};

using bench::statusBytes;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

QImage photograph(unsigned seed)
{
    QRandomGenerator random(seed);
    QImage image = bench::gradientWithGrain(kPictureWidth, kPictureHeight, random);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), 160, 230));
        painter.drawEllipse(random.bounded(kPictureWidth), random.bounded(kPictureHeight), 300, 200);
    }
    return image;
}

std::vector<unsigned char> readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// A decode of the file as no library can beat: the bytes in memory, a
// buffer touched before, the block's pixel format and row order.
class BareDecoder {
public:
    BareDecoder()
        : rows_(std::size_t(kPictureWidth) * 4 * kPictureHeight, 0)
        , handle_(tjInitDecompress())
    { }
    ~BareDecoder() { tjDestroy(handle_); }
    BareDecoder(const BareDecoder&) = delete;
    BareDecoder& operator=(const BareDecoder&) = delete;

    double decode(const std::vector<unsigned char>& jpeg)
    {
        const auto start = Clock::now();
        tjDecompress2(handle_, jpeg.data(), jpeg.size(), rows_.data(), kPictureWidth, kPictureWidth * 4,
            kPictureHeight, TJPF_BGRX, TJFLAG_BOTTOMUP);
        return msSince(start);
    }

private:
    std::vector<unsigned char> rows_;
    tjhandle handle_;
};

struct Slides {
    const char* name;
    std::vector<fs::path> files;
    bool jpeg;
};

// A show twice over the slides, measuring the memory only: nothing of the
// benchmark's own is allocated meanwhile.
void measureMemory(SlideViewer& viewer, const Slides& slides)
{
    QCoreApplication::processEvents();
    std::ofstream("/proc/self/clear_refs") << "5";
    const double idle = statusBytes("VmRSS:");
    for (int pass = 0; pass < kPasses; ++pass)
        for (const fs::path& file : slides.files) {
            viewer.loadPicture(file.c_str());
            viewer.showPicture();
            QCoreApplication::processEvents();
        }
    const double peak = statusBytes("VmHWM:");
    viewer.endPresentation();
    QCoreApplication::processEvents();
    const double after = statusBytes("VmRSS:");
    std::printf(
        "%-5s memory: idle %6.1f MiB | show peak %6.1f MiB = idle + %4.2f blocks + %5.1f MiB | after the "
        "show %6.1f MiB (%+5.1f MiB against idle)\n",
        slides.name, idle / kMiB, peak / kMiB, (peak - idle) / kBlockBytes,
        (peak - idle - 2 * kBlockBytes) / kMiB, after / kMiB, (after - idle) / kMiB);
}

// The same show, timed, with the bare decodes of each JPEG slide.
void measureTimes(SlideViewer& viewer, const Slides& slides)
{
    BareDecoder bare;
    std::vector<std::vector<unsigned char>> bytes;
    for (const fs::path& file : slides.files)
        bytes.push_back(readAll(file));
    std::vector<double> loads, shows, bareAfterPaint, bareAfterDecode;
    for (int pass = 0; pass < kPasses; ++pass)
        for (std::size_t i = 0; i < slides.files.size(); ++i) {
            auto start = Clock::now();
            if (!viewer.loadPicture(slides.files[i].c_str())) {
                std::printf("%s: %s did not load\n", slides.name, slides.files[i].c_str());
                return;
            }
            loads.push_back(msSince(start));
            start = Clock::now();
            viewer.showPicture();
            QCoreApplication::processEvents();
            shows.push_back(msSince(start));
            if (slides.jpeg) {
                bareAfterPaint.push_back(bare.decode(bytes[i]));
                bareAfterDecode.push_back(bare.decode(bytes[i]));
            }
        }
    viewer.endPresentation();
    QCoreApplication::processEvents();
    const double later = median(std::vector<double>(loads.begin() + 2, loads.end()));
    std::printf("%-5s times: load %6.1f ms (first slides, fresh blocks: %6.1f %6.1f ms) | show %5.1f ms\n",
        slides.name, later, loads[0], loads[1], median(shows));
    if (slides.jpeg)
        std::printf(
            "      bare decode of the same file after the slide's paint %6.1f ms, after another decode "
            "%6.1f ms: load / bare %4.2f and %4.2f\n",
            median(bareAfterPaint), median(bareAfterDecode), later / median(bareAfterPaint),
            later / median(bareAfterDecode));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const fs::path folder = fs::temp_directory_path() / ("lumaro-bench-show-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::vector<fs::path> jpegs, pngs;
    for (int i = 0; i < kPictures; ++i) {
        const QImage picture = photograph(unsigned(i + 1));
        jpegs.push_back(folder / ("slide" + std::to_string(i) + ".jpg"));
        pngs.push_back(folder / ("slide" + std::to_string(i) + ".png"));
        picture.save(QString::fromStdString(jpegs.back().string()), "JPEG", 90);
        picture.save(QString::fromStdString(pngs.back().string()), "PNG", 50);
    }
    platform::QtPlatform qt({ "Lumaro", (folder / "profile.ini").string() });
    const platform::Platform base = qt.services();
    BenchDisplay screen;
    const bool offscreen = qgetenv("QT_QPA_PLATFORM") == "offscreen";
    const platform::Platform services { base.pump, base.cursor, base.light, offscreen ? screen : base.display,
        base.boxes, base.profile, base.fileDialog, base.screenSaver };
    ImgLibAdapter library;
    {
        SlideViewer viewer(services, library);
        std::printf("platform %s\n", qgetenv("QT_QPA_PLATFORM").constData());
        const Slides shows[] = { { "JPEG", jpegs, true }, { "PNG", pngs, false } };
        for (const Slides& slides : shows)
            measureMemory(viewer, slides);
        for (const Slides& slides : shows)
            measureTimes(viewer, slides);
    }
    fs::remove_all(folder);
    return 0;
}
