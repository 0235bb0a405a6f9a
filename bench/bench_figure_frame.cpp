// The drawing cost of one frame of the About box's turning figures: the fill,
// AND with the mask, OR with the strip, the copy and the mirrored copy onto
// the two 22 x 50 surfaces, with QPainter raster operations on images made
// once per opening. Next to it, the same frame composed pixel by pixel in
// plain loops (the obvious hand-written way). Both must stay far below the
// 83 ms a frame lasts.
#include <benchmark/benchmark.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "about/FigureFrames.h"
#include "res/Resources.h"

namespace {

constexpr QRgb kBackground = 0xFFF0F0F0;
const QRect kFill(0, 0, 27, 52);

void mirrorCopy(const QImage& frame, QImage& surface)
{
    QPainter painter(&surface);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setTransform(QTransform(-1, 0, 0, 1, surface.width(), 0));
    painter.drawImage(QPoint(0, 0), frame);
}

void plainCopy(const QImage& frame, QImage& surface)
{
    QPainter painter(&surface);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), frame);
}

void BM_RasterOperations(benchmark::State& state)
{
    FigureFrames frames(loadFigureStrip());
    QImage left(FigureFrames::kFrameWidth, FigureFrames::kFrameHeight, QImage::Format_RGB32);
    QImage right(left.size(), QImage::Format_RGB32);
    int index = 0;
    for (auto _ : state) {
        const QImage& frame = frames.draw(index, kBackground, kFill);
        plainCopy(frame, left);
        mirrorCopy(frame, right);
        index = (index + 1) % FigureFrames::kFrameCount;
        benchmark::DoNotOptimize(right.constBits());
    }
}
BENCHMARK(BM_RasterOperations);

void BM_PixelLoops(benchmark::State& state)
{
    const QImage strip = loadFigureStrip().convertToFormat(QImage::Format_RGB32);
    const QRgb transparent = strip.pixel(0, 0);
    QImage left(FigureFrames::kFrameWidth, FigureFrames::kFrameHeight, QImage::Format_RGB32);
    QImage right(left.size(), QImage::Format_RGB32);
    int index = 0;
    for (auto _ : state) {
        for (int y = 0; y < FigureFrames::kFrameHeight; ++y) {
            const auto* from
                = reinterpret_cast<const QRgb*>(strip.constScanLine(y)) + index * FigureFrames::kFrameWidth;
            auto* l = reinterpret_cast<QRgb*>(left.scanLine(y));
            auto* r = reinterpret_cast<QRgb*>(right.scanLine(y));
            for (int x = 0; x < FigureFrames::kFrameWidth; ++x) {
                const QRgb pixel = from[x] == transparent ? kBackground : from[x];
                l[x] = pixel;
                r[FigureFrames::kFrameWidth - 1 - x] = pixel;
            }
        }
        index = (index + 1) % FigureFrames::kFrameCount;
        benchmark::DoNotOptimize(right.constBits());
    }
}
BENCHMARK(BM_PixelLoops);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    initLumaroResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
