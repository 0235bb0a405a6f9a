// What a picture costs through the sandboxed decoder helper (lumaro-decoder:
// the descriptor sent, the decode there into a memfd, mapped here and
// returned) side by side with the same picture read in process by
// ReadFileIntoDIB, on 24- and 2-megapixel JPEGs and PNGs of generated
// photograph-like content, in a show's order (the previous picture held
// while the next is read): whole, and fitted to a 1920 x 1080 screen as a
// show reads them (ReadFileIntoFittedDIB), where only the screen's picture
// crosses. The helper is started before the timing and kept,
// as a show keeps it. Prints the ratios at the end.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "bench/BenchSupport.h"
#include "imglib/ImgLib.h"
#include "picture/HelperLibrary.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
    const char* name;
    int width;
    int height;
    const char* format;
};

const Picture kPictures[] = {
    { "jpeg24mp", 6000, 4000, "JPEG" },
    { "jpeg2mp", 1728, 1152, "JPEG" },
    { "png24mp", 6000, 4000, "PNG" },
    { "png2mp", 1728, 1152, "PNG" },
};

constexpr int kJpegQuality = 90;
constexpr int kPngQuality = 50;

std::map<std::string, double> medians;

// The generated pictures' folder, removed when the bench ends.
const fs::path& pictureFolder()
{
    static const fs::path folder
        = fs::temp_directory_path() / ("lumaro-bench-helper-" + std::to_string(getpid()));
    return folder;
}

std::string picturePath(const Picture& picture)
{
    const fs::path& folder = pictureFolder();
    fs::create_directories(folder);
    const fs::path path = folder / (std::string(picture.name) + (picture.format[0] == 'J' ? ".jpg" : ".png"));
    if (!fs::exists(path)) {
        QRandomGenerator random(7);
        const QImage image = bench::gradientWithGrain(picture.width, picture.height, random);
        image.save(QString::fromStdString(path.string()), picture.format,
            picture.format[0] == 'J' ? kJpegQuality : kPngQuality);
    }
    return path.string();
}

HelperLibrary& helper()
{
    static HelperLibrary library(LUMARO_DECODER);
    return library;
}

template <typename Read, typename Free> void showOrder(benchmark::State& state, Read read, Free release)
{
    const std::string path = picturePath(kPictures[state.range(0)]);
    PackedDib* held = read(path.c_str());
    for (auto _ : state) {
        PackedDib* next = read(path.c_str());
        if (next == nullptr)
            state.SkipWithError("the picture did not decode");
        release(held);
        held = next;
    }
    release(held);
    state.SetLabel(kPictures[state.range(0)].name);
}

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

void BM_InProcess(benchmark::State& state)
{
    showOrder(state, ReadFileIntoDIB, DIBFree);
}

void BM_ThroughHelper(benchmark::State& state)
{
    showOrder(
        state, [](const char* path) { return helper().readFileIntoDIB(path); },
        [](PackedDib* dib) { helper().dibFree(dib); });
}

void BM_InProcessFitted(benchmark::State& state)
{
    showOrder(
        state, [](const char* path) { return ReadFileIntoFittedDIB(path, kScreenWidth, kScreenHeight); },
        DIBFree);
}

void BM_ThroughHelperFitted(benchmark::State& state)
{
    showOrder(
        state, [](const char* path) { return helper().readFittedDIB(path, kScreenWidth, kScreenHeight); },
        [](PackedDib* dib) { helper().dibFree(dib); });
}

void pictureArguments(benchmark::internal::Benchmark* bench)
{
    for (int i = 0; i < int(std::size(kPictures)); ++i)
        bench->Arg(i);
    bench->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->MinTime(0.5);
}

BENCHMARK(BM_InProcess)->Apply(pictureArguments);
BENCHMARK(BM_ThroughHelper)->Apply(pictureArguments);
BENCHMARK(BM_InProcessFitted)->Apply(pictureArguments);
BENCHMARK(BM_ThroughHelperFitted)->Apply(pictureArguments);

class MedianKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.aggregate_name == "median")
                medians[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nthrough the helper / in process (medians, ms):\n");
    for (const char* fitted : { "", "Fitted" }) {
        for (int i = 0; i < int(std::size(kPictures)); ++i) {
            const std::string arg
                = std::string(fitted) + "/" + std::to_string(i) + "/min_time:0.500/repeats:5_median";
            const double local = medians["BM_InProcess" + arg];
            const double remote = medians["BM_ThroughHelper" + arg];
            if (local > 0)
                std::printf("  %-9s %-6s %8.2f / %8.2f = %.2f\n", kPictures[i].name, fitted, remote, local,
                    remote / local);
        }
    }
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(pictureFolder(), ignored);
    return 0;
}
