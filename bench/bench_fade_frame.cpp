// What a crossfade costs, 24-megapixel slides on a 1920 x 1080 and on a
// 3840 x 2160 screen (the first argument is the screen's rows), on Qt's
// platform (offscreen, or an X server with QT_QPA_PLATFORM=xcb); the second
// argument is 1 when the library reads each slide fitted to the screen, as
// the program's library does, 0 when it hands over the whole picture:
// - BM_FadeFrame: one frame, painted and put on the screen (the old slide
//   drawn, the new one blended over it at a share), next to
// - BM_CutPaint: the one paint of a cut (showPicture), and
// - BM_PlainBlend: the same two draws with QPainter into a screen-sized
//   image, without the window, its backing store or the screen;
// - BM_FadeBegin: what a fade costs once, before its first frame: the new
//   slide drawn at its fitted size into a frame of its own.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include "bench/BenchViewer.h"
#include "picture/SlideViewer.h"
#include "platform/QtPlatform.h"

namespace {

// A viewer on a screen of 16:9 with that many rows, the first slide on it
// and a second one loaded, as a show has them when a fade begins.
class FadeBench {
public:
    FadeBench(int rows, bool fitted)
        : qt_({ "Lumaro", folder_.filePath("profile.ini").toStdString() })
        , display_(rows * 16 / 9, rows)
        , library_(fitted)
        , viewer_(services(), library_)
    {
        QFile picture(folder_.filePath("slide.jpg"));
        ready_ = picture.open(QIODevice::WriteOnly);
        path_ = picture.fileName().toLocal8Bit();
        ready_ = ready_ && load();
        viewer_.beginFade();
        viewer_.showPicture();
        ready_ = ready_ && load();
        QCoreApplication::processEvents();
    }
    ~FadeBench() { viewer_.endPresentation(); }

    bool ready() const { return ready_; }
    bool load() { return viewer_.loadPicture(path_.constData()); }
    SlideViewer& viewer() { return viewer_; }

private:
    platform::Platform services()
    {
        const platform::Platform base = qt_.services();
        return { base.pump, base.cursor, base.light, display_, base.boxes, base.profile, base.fileDialog,
            base.screenSaver };
    }

    QTemporaryDir folder_;
    platform::QtPlatform qt_;
    bench::BenchDisplay display_;
    bench::PatternLibrary library_;
    SlideViewer viewer_;
    QByteArray path_;
    bool ready_ = false;
};

void BM_FadeFrame(benchmark::State& state)
{
    FadeBench bench(int(state.range(0)), state.range(1) != 0);
    if (!bench.ready()) {
        state.SkipWithError("the pictures did not load");
        return;
    }
    bench.viewer().beginFade();
    QCoreApplication::processEvents();
    double share = 0;
    for (auto _ : state) {
        share = share >= 0.99 ? 0.01 : share + 0.01;
        bench.viewer().paintFadeFrame(share);
    }
}

void BM_CutPaint(benchmark::State& state)
{
    FadeBench bench(int(state.range(0)), state.range(1) != 0);
    if (!bench.ready()) {
        state.SkipWithError("the pictures did not load");
        return;
    }
    bench.viewer().showPicture();
    QCoreApplication::processEvents();
    for (auto _ : state)
        bench.viewer().showPicture();
}

void BM_FadeBegin(benchmark::State& state)
{
    FadeBench bench(int(state.range(0)), state.range(1) != 0);
    if (!bench.ready()) {
        state.SkipWithError("the pictures did not load");
        return;
    }
    for (auto _ : state) {
        bench.viewer().beginFade();
        state.PauseTiming();
        bench.viewer().showPicture();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// The two slides as a fade holds them, fitted and centred, blended into a
// screen-sized image.
void BM_PlainBlend(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QSize screen(rows * 16 / 9, rows);
    const QSize fitted(bench::kPictureWidth * rows / bench::kPictureHeight, rows);
    const QPoint place((screen.width() - fitted.width()) / 2, 0);
    QImage outgoing(fitted, QImage::Format_RGB32);
    QImage incoming(fitted, QImage::Format_RGB32);
    outgoing.fill(0x204060);
    incoming.fill(0xC08040);
    QImage target(screen, QImage::Format_RGB32);
    target.fill(Qt::black);
    double share = 0;
    for (auto _ : state) {
        share = share >= 0.99 ? 0.01 : share + 0.01;
        QPainter painter(&target);
        painter.drawImage(place, outgoing);
        painter.setOpacity(share);
        painter.drawImage(place, incoming);
    }
}

} // namespace

BENCHMARK(BM_FadeFrame)->ArgsProduct({ { 1080, 2160 }, { 1 } })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutPaint)->ArgsProduct({ { 1080, 2160 }, { 0, 1 } })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBlend)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FadeBegin)->ArgsProduct({ { 1080, 2160 }, { 0, 1 } })->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
