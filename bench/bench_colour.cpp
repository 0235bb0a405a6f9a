// What colour management and smooth reduction cost a 24-megapixel slide
// (6000 x 4000) shown on a 1080p and a 4K screen, each beside its reference:
// - the colour transform (Display P3 to sRGB), applied a row at a time in
//   place as the library does, over the whole picture and over the fitted
//   rows only, beside lcms2 converting the same pixels in one call into
//   another buffer (with its default one-pixel cache) and beside a plain copy
//   of the same bytes, the least any pass over them costs;
// - the area-averaging reduction to the fitted size, fed row by row, beside
//   Qt's smooth scaling (QImage::scaled with Qt::SmoothTransformation) and its
//   nearest-neighbour scaling (what the paint does with smoothing off).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <QtGui/QImage>

#include <lcms2.h>

#include "bench/BenchSupport.h"
#include "imglib/AreaReducer.h"
#include "imglib/ColourTransform.h"

namespace {

constexpr int kPictureWidth = 6000;
constexpr int kPictureHeight = 4000;

struct Screen {
    const char* name;
    int fittedWidth; // 6000 x 4000 fitted to the screen's height
    int fittedHeight;
};
constexpr Screen kScreens[] = { { "1080p", 1620, 1080 }, { "4K", 3240, 2160 } };

const QImage& picture()
{
    static const QImage image = [] {
        QRandomGenerator random(24);
        return bench::gradientWithGrain(kPictureWidth, kPictureHeight, random);
    }();
    return image;
}

std::vector<std::uint8_t> displayP3()
{
    const cmsCIExyY white { 0.3127, 0.3290, 1.0 };
    const cmsCIExyYTRIPLE primaries { { 0.680, 0.320, 1.0 }, { 0.265, 0.690, 1.0 }, { 0.150, 0.060, 1.0 } };
    const double parameters[] = { 2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045 };
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
    cmsToneCurve* curves[3] = { curve, curve, curve };
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    return bytes;
}

// Rows of the given size in the block's layout, to convert in place.
QImage rowsOf(int width, int height)
{
    return width == kPictureWidth
        ? picture().copy()
        : picture().scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void BM_ColourTransformRows(benchmark::State& state, int width, int height)
{
    const auto transform
        = imglib::colourTransformFor(imglib::describeIcc(displayP3()), imglib::TransformLayout::bgrx);
    QImage rows = rowsOf(width, height);
    for (auto _ : state) {
        for (int y = 0; y < height; ++y)
            transform->apply(rows.scanLine(y), std::size_t(width));
        benchmark::DoNotOptimize(rows.bits());
    }
    state.counters["Mpixel/s"]
        = benchmark::Counter(double(width) * height * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LcmsOneCall(benchmark::State& state, int width, int height)
{
    const std::vector<std::uint8_t> p3 = displayP3();
    cmsHPROFILE source = cmsOpenProfileFromMem(p3.data(), cmsUInt32Number(p3.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform
        = cmsCreateTransform(source, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    const QImage rows = rowsOf(width, height);
    QImage out(width, height, QImage::Format_RGB32);
    for (auto _ : state) {
        cmsDoTransform(transform, rows.constBits(), out.bits(), cmsUInt32Number(width * height));
        benchmark::DoNotOptimize(out.bits());
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(source);
    cmsCloseProfile(srgb);
}

void BM_PlainCopy(benchmark::State& state, int width, int height)
{
    const QImage rows = rowsOf(width, height);
    QImage out(width, height, QImage::Format_RGB32);
    for (auto _ : state) {
        std::memcpy(out.bits(), rows.constBits(), std::size_t(rows.sizeInBytes()));
        benchmark::DoNotOptimize(out.bits());
    }
}

void BM_AreaReducer(benchmark::State& state, int width, int height)
{
    const QImage& source = picture();
    QImage out(width, height, QImage::Format_RGB32);
    for (auto _ : state) {
        imglib::AreaReducer reducer(
            kPictureWidth, kPictureHeight, std::uint32_t(width), std::uint32_t(height));
        for (int y = 0; y < kPictureHeight; ++y)
            reducer.addRow(source.constScanLine(y),
                out.scanLine(int(std::min<std::uint32_t>(reducer.nextRow(), std::uint32_t(height - 1)))));
        benchmark::DoNotOptimize(out.bits());
    }
}

void BM_QtScaled(benchmark::State& state, int width, int height, Qt::TransformationMode mode)
{
    const QImage& source = picture();
    for (auto _ : state) {
        QImage out = source.scaled(width, height, Qt::IgnoreAspectRatio, mode);
        benchmark::DoNotOptimize(out.constBits());
    }
}

void registerAll()
{
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("ColourTransform/24MP", BM_ColourTransformRows, kPictureWidth, kPictureHeight);
    RegisterBenchmark("LcmsOneCall/24MP", BM_LcmsOneCall, kPictureWidth, kPictureHeight);
    RegisterBenchmark("PlainCopy/24MP", BM_PlainCopy, kPictureWidth, kPictureHeight);
    for (const Screen& screen : kScreens) {
        const std::string to = std::string("/24MP_to_") + screen.name;
        const int w = screen.fittedWidth, h = screen.fittedHeight;
        RegisterBenchmark(("ColourTransform/fitted" + to).c_str(), BM_ColourTransformRows, w, h);
        RegisterBenchmark(("LcmsOneCall/fitted" + to).c_str(), BM_LcmsOneCall, w, h);
        RegisterBenchmark(("AreaReducer" + to).c_str(), BM_AreaReducer, w, h);
        RegisterBenchmark(("QtSmoothScaled" + to).c_str(), BM_QtScaled, w, h, Qt::SmoothTransformation);
        RegisterBenchmark(("QtNearestScaled" + to).c_str(), BM_QtScaled, w, h, Qt::FastTransformation);
    }
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
