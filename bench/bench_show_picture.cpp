// The time to put a 24-megapixel slide on a 1920 x 1080 screen (showPicture:
// refit, show, paint at once), next to a plain QPainter::drawImage of the same
// picture scaled to the same size into a screen-sized image: the paint must
// cost no more than one scaled draw of the block's rows.
#include <benchmark/benchmark.h>

#include <cstdlib>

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

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kFittedWidth = 1620; // 6000 x 4000 fitted to 1080 rows

using bench::kPictureHeight;
using bench::kPictureWidth;

void BM_ShowPicture(benchmark::State& state)
{
    const QTemporaryDir folder;
    platform::QtPlatform qt({ "Lumaro", folder.filePath("profile.ini").toStdString() });
    const platform::Platform base = qt.services();
    bench::BenchDisplay display(kScreenWidth, kScreenHeight);
    const platform::Platform services { base.pump, base.cursor, base.light, display, base.boxes, base.profile,
        base.fileDialog, base.screenSaver };
    bench::PatternLibrary library;
    SlideViewer viewer(services, library);
    QFile picture(folder.filePath("slide.jpg"));
    if (!picture.open(QIODevice::WriteOnly)
        || !viewer.loadPicture(picture.fileName().toLocal8Bit().constData())) {
        state.SkipWithError("the picture did not load");
        return;
    }
    viewer.showPicture();
    QCoreApplication::processEvents();
    for (auto _ : state)
        viewer.showPicture();
    viewer.endPresentation();
}

void BM_PlainDrawImage(benchmark::State& state)
{
    PackedDib* dib = bench::PatternLibrary::makePicture();
    const QImage picture(reinterpret_cast<const uchar*>(dibPixels(dib)), kPictureWidth, kPictureHeight,
        qsizetype(dibRowStride(dib)), QImage::Format_RGB32);
    QImage screen(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&screen);
        painter.drawImage(QRect((kScreenWidth - kFittedWidth) / 2, 0, kFittedWidth, kScreenHeight), picture);
    }
    std::free(dib);
}

} // namespace

BENCHMARK(BM_ShowPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDrawImage)->Unit(benchmark::kMillisecond);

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
