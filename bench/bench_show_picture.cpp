// The time to put a 24-megapixel slide on a 1920 x 1080 screen (showPicture:
// refit, show, paint at once), next to a plain QPainter::drawImage of the same
// picture scaled to the same size into a screen-sized image: the paint must
// cost no more than one scaled draw of the block's rows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include "picture/SlideViewer.h"
#include "platform/QtPlatform.h"

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kPictureWidth = 6000;
constexpr int kPictureHeight = 4000;
constexpr int kFittedWidth = 1620; // 6000 x 4000 fitted to 1080 rows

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

// A library whose one picture is a 32-bit 6000 x 4000 block with a pattern.
class OnePictureLibrary : public ImageLibrary {
public:
    PackedDib* readFileIntoDIB(const char*) override { return makePicture(); }
    PackedDib* reduceDIB(PackedDib* dib, unsigned, int) override { return dib; }
    platform::Palette* createDIBPalette(const PackedDib*) override { return nullptr; }
    void dibFree(PackedDib* dib) override { std::free(dib); }
    int lastError() override { return 0; }

    static PackedDib* makePicture()
    {
        const std::size_t stride = std::size_t(kPictureWidth) * 4;
        const std::size_t rows = stride * kPictureHeight;
        auto* block = static_cast<std::uint8_t*>(std::malloc(sizeof(BitmapInfoHeader) + rows));
        const BitmapInfoHeader header { 40, kPictureWidth, kPictureHeight, 1, 32, kBiRgb, std::uint32_t(rows),
            0, 0, 0, 0 };
        std::memcpy(block, &header, sizeof header);
        std::uint8_t* pixels = block + sizeof header;
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x) {
                std::uint8_t* pixel = pixels + std::size_t(y) * stride + std::size_t(x) * 4;
                pixel[0] = std::uint8_t(x), pixel[1] = std::uint8_t(y), pixel[2] = std::uint8_t(x ^ y);
                pixel[3] = 0xFF;
            }
        return reinterpret_cast<PackedDib*>(block);
    }
};

void BM_ShowPicture(benchmark::State& state)
{
    const QTemporaryDir folder;
    platform::QtPlatform qt({ "Lumaro", folder.filePath("profile.ini").toStdString() });
    const platform::Platform base = qt.services();
    BenchDisplay display;
    const platform::Platform services { base.pump, base.cursor, base.light, display, base.boxes, base.profile,
        base.fileDialog, base.screenSaver };
    OnePictureLibrary library;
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
    PackedDib* dib = OnePictureLibrary::makePicture();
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
