// How closely a show keeps its delay on the Qt platform: 20 slides of
// 2-megapixel JPEG pictures at a delay of 1 s (BM_RunLoop/1) and of 0 s
// (BM_RunLoop/0), played by the run loop with the real slide viewer and
// caption bar on the offscreen platform. Reported: the error of the interval
// between the moments consecutive slides are on the screen against the delay
// (median and worst; at delay 0 the interval itself), the time the decodes,
// the paints and the waits took (at delay 0 a wait lasts at least 10 ms), the
// process's CPU time during the waits as a share of their wall time, and how
// often each slide's picture was painted and the backing store uploaded to
// the screen (once each: the slide's own immediate paint). The delay runs
// from the moment one slide is painted to the start of the next one's paint,
// so the paint time is part of the error.
//
// Side by side, the reference: the same slides shown by decoding, then
// sleeping the delay (the plain way, in which decoding adds to the delay).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "base/ShowState.h"
#include "picture/ImgLibAdapter.h"
#include "picture/SlideViewer.h"
#include "platform/QtPlatform.h"
#include "playback/CaptionBar.h"
#include "playback/ShowHost.h"
#include "playback/SlideShowRunner.h"
#include "show/ShowStartSettings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSlides = 20;
constexpr int kDistinctPictures = 4;
constexpr int kPictureWidth = 1632; // 1632 x 1224: 2.0 megapixels
constexpr int kPictureHeight = 1224;
constexpr int kDelaySeconds = 1; // of the reference
constexpr int kJpegQuality = 90;

double msSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double processCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// A photograph-like picture: smooth colour fields with fine grain, so that
// the JPEG decoder has real work to do.
QImage makePicture(int seed)
{
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    std::srand(static_cast<unsigned>(seed));
    for (int y = 0; y < kPictureHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kPictureWidth; ++x) {
            const int grain = std::rand() % 24;
            row[x] = qRgb((x * 255 / kPictureWidth + grain + seed * 40) % 256,
                (y * 255 / kPictureHeight + grain) % 256,
                ((x + y) * 255 / (kPictureWidth + kPictureHeight) + grain) % 256);
        }
    }
    return image;
}

// The show's folder: the distinct pictures and a list of kSlides lines.
struct ShowFolder {
    ShowFolder()
    {
        std::string list;
        for (int i = 0; i < kDistinctPictures; ++i) {
            const QString name = folder.filePath(QString("slide%1.jpg").arg(i));
            makePicture(i).save(name, "JPEG", kJpegQuality);
            paths.push_back(name.toStdString());
        }
        for (int i = 0; i < kSlides; ++i)
            list += paths[i % kDistinctPictures] + "\n";
        showPath = folder.filePath("timing.lst").toStdString();
        std::FILE* file = std::fopen(showPath.c_str(), "wb");
        std::fwrite(list.data(), 1, list.size(), file);
        std::fclose(file);
    }

    QTemporaryDir folder;
    std::vector<std::string> paths;
    std::string showPath;
};

class BenchHost : public ShowHost, public ShowStartSettings {
public:
    void pullSettings() override { }
    bool switchShowFile() override { return true; }
    platform::Rect mainWindowFrame() const override { return {}; }
    void hideMainWindow() override { }
    void restoreMainWindow() override { }
};

// Stands between the run loop and the viewer: notes the moment each slide
// is on the screen, how long each decode took, and the wall and CPU time of
// each wait (from the end of a decode to the slide's showing).
class TimedPresenter : public SlidePresenter {
public:
    explicit TimedPresenter(SlidePresenter& viewer)
        : viewer_(viewer)
    { }

    void presentOn(const platform::Screen& screen) override { viewer_.presentOn(screen); }
    bool loadPicture(const char* path) override
    {
        const auto start = Clock::now();
        const bool loaded = viewer_.loadPicture(path);
        waitStart_ = Clock::now();
        decodeMs.push_back(msSince(start, waitStart_));
        waitCpuStart_ = processCpuMs();
        return loaded;
    }

    void showPicture() override
    {
        if (!shownAt.empty()) {
            waitMs.push_back(msSince(waitStart_, Clock::now()));
            waitWallMs += waitMs.back();
            waitCpuMs += processCpuMs() - waitCpuStart_;
        }
        const auto paintStart = Clock::now();
        viewer_.showPicture();
        shownAt.push_back(Clock::now());
        paintMs.push_back(msSince(paintStart, shownAt.back()));
    }

    void beginPresentation() override { viewer_.beginPresentation(); }
    void beginFade() override { viewer_.beginFade(); }
    void paintFadeFrame(double share) override { viewer_.paintFadeFrame(share); }
    void endPresentation() override { viewer_.endPresentation(); }

    std::vector<Clock::time_point> shownAt;
    std::vector<double> decodeMs;
    std::vector<double> paintMs;
    std::vector<double> waitMs;
    double waitWallMs = 0;
    double waitCpuMs = 0;

private:
    SlidePresenter& viewer_;
    Clock::time_point waitStart_;
    double waitCpuStart_ = 0;
};

// Counts the paints of the image window and the uploads of the backing store
// to the screen, which Qt's painting log reports as flushes.
class PaintTally : public QObject {
public:
    explicit PaintTally(const QObject* imageWindow)
        : imageWindow_(imageWindow)
    {
        QCoreApplication::instance()->installEventFilter(this);
        QLoggingCategory::setFilterRules(QStringLiteral("qt.widgets.painting.info=true"));
        tally_ = this;
        previousHandler_ = qInstallMessageHandler(countFlushes);
    }
    ~PaintTally() override
    {
        qInstallMessageHandler(previousHandler_);
        QLoggingCategory::setFilterRules(QString());
        tally_ = nullptr;
    }

    int paints = 0;
    int uploads = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == imageWindow_ && event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private:
    static void countFlushes(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (qstrcmp(context.category, "qt.widgets.painting") != 0) {
            tally_->previousHandler_(type, context, message);
            return;
        }
        // One line per top-level window put on the screen; "Flushing top
        // level" lines only announce it.
        if (message.startsWith(QStringLiteral("Flushing QRegion")))
            ++tally_->uploads;
    }

    static inline PaintTally* tally_ = nullptr;
    const QObject* imageWindow_;
    QtMessageHandler previousHandler_ = nullptr;
};

struct Rig {
    explicit Rig(int delaySeconds = kDelaySeconds)
        : platform(platform::QtPlatform::Options { "Lumaro", profile.filePath("profile.ini").toStdString() })
        , viewer(platform.services(), library)
        , presenter(viewer)
    {
        state.settings = ShowSettings { delaySeconds, 0, 0 };
        state.file.showPath = show.showPath;
    }

    QTemporaryDir profile;
    ShowFolder show;
    platform::QtPlatform platform;
    ImgLibAdapter library;
    SlideViewer viewer;
    CaptionBar caption;
    TimedPresenter presenter;
    BenchHost host;
    ShowState state;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void report(benchmark::State& state, const TimedPresenter& presenter, int delaySeconds)
{
    std::vector<double> errors;
    for (std::size_t i = 1; i < presenter.shownAt.size(); ++i)
        errors.push_back(
            std::abs(msSince(presenter.shownAt[i - 1], presenter.shownAt[i]) - delaySeconds * 1000.0));
    std::sort(errors.begin(), errors.end());
    const auto mean = [](const std::vector<double>& values) {
        double sum = 0;
        for (const double value : values)
            sum += value;
        return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
    };
    state.counters["slides"] = static_cast<double>(presenter.shownAt.size());
    state.counters["err_median_ms"] = errors.empty() ? 0 : errors[errors.size() / 2];
    state.counters["err_worst_ms"] = errors.empty() ? 0 : errors.back();
    state.counters["decode_mean_ms"] = mean(presenter.decodeMs);
    state.counters["paint_mean_ms"] = mean(presenter.paintMs);
    state.counters["wait_median_ms"] = median(presenter.waitMs);
    state.counters["wait_cpu_pct"]
        = presenter.waitWallMs > 0 ? 100 * presenter.waitCpuMs / presenter.waitWallMs : 0;
}

// The argument is the delay in seconds.
void BM_RunLoop(benchmark::State& state)
{
    const int delaySeconds = static_cast<int>(state.range(0));
    Rig rig(delaySeconds);
    SlideShowRunner runner(
        rig.state, rig.host, rig.host, rig.caption, rig.presenter, rig.platform.services());
    const PaintTally tally(&rig.viewer.imageWindow());
    for (auto _ : state)
        runner.runSlideShow();
    report(state, rig.presenter, delaySeconds);
    const auto slides = static_cast<double>(rig.presenter.shownAt.size());
    state.counters["paints_per_slide"] = tally.paints / slides;
    state.counters["uploads_per_slide"] = tally.uploads / slides;
}

void BM_DecodeThenSleep(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state) {
        for (int i = 0; i < kSlides; ++i) {
            rig.presenter.loadPicture(rig.show.paths[i % kDistinctPictures].c_str());
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::seconds(kDelaySeconds));
            rig.presenter.showPicture();
        }
        rig.presenter.endPresentation();
    }
    report(state, rig.presenter, kDelaySeconds);
}

BENCHMARK(BM_RunLoop)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeThenSleep)->Iterations(1)->Unit(benchmark::kMillisecond);

// The offscreen platform warns at every raise() of a slide; the figures are
// easier to read without it.
void dropRaiseWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains(QStringLiteral("does not support raise()")))
        qt_message_output(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropRaiseWarnings);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
