// Decoding speed of the picture library, side by side with its limits, in
// one run, on 24- and 2-megapixel JPEGs and PNGs made from generated
// photograph-like content:
// - for JPEG a bare TurboJPEG decode into a reused buffer of the block's
//   pixel format (what no library can beat);
// - for PNG the stages a PNG decode is made of: zlib alone inflating the
//   picture's data, bare libspng (inflate and unfilter) and bare libpng (what
//   feh's imlib2 uses), each from memory into a reused buffer of 4 bytes a
//   pixel;
// - Qt's QImageReader;
// - ReadFileIntoDIB in a slide show's order: the next picture is read while
//   the previous one is still held, then the previous one is released, so
//   the spare block serves each read as it does in the program; and with
//   nothing held, as for a show's first slides, so that each read maps and
//   zeroes a fresh block.
// Prints the ratios at the end.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <png.h>
#include <spng.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <zlib.h>

#include "imglib/ImgLib.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr int kJpegQuality = 90;
constexpr int kPngQuality = 50; // Qt's middle zlib level

struct Picture {
    const char* name;
    int width;
    int height;
    bool png;
};

const Picture kPictures[] = {
    { "jpeg24mp", 6000, 4000, false },
    { "jpeg2mp", 1728, 1152, false },
    { "png24mp", 6000, 4000, true },
    { "png2mp", 1728, 1152, true },
};

// Gradients, grain and soft shapes: content that compresses like a photograph.
QImage photograph(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = int(random.generate() & 15u) - 8;
            row[x] = qRgb(std::clamp(x * 200 / width + 30 + grain, 0, 255),
                std::clamp(y * 180 / height + 40 + grain, 0, 255),
                std::clamp(160 - x * 60 / width + grain, 0, 255));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        QRadialGradient light(random.bounded(width), random.bounded(height), 50 + random.bounded(width / 6));
        light.setColorAt(0, QColor::fromHsv(random.bounded(360), 160, 240, 200));
        light.setColorAt(1, QColor(0, 0, 0, 0));
        painter.setBrush(light);
        painter.drawEllipse(light.center(), light.radius(), light.radius() * 0.7);
    }
    return image;
}

Bytes encodeJpeg(const QImage& image)
{
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, image.constBits(), image.width(), int(image.bytesPerLine()), image.height(),
        TJPF_BGRX, &jpeg, &size, TJSAMP_420, kJpegQuality, 0);
    Bytes bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

// The picture's file, made once per run in the temporary folder under a name
// of this process's own, so that runs at the same time keep apart.
const fs::path& pictureFile(const Picture& picture)
{
    static std::map<std::string, fs::path> made;
    auto found = made.find(picture.name);
    if (found != made.end())
        return found->second;
    const fs::path path = fs::temp_directory_path()
        / ("lumaro-bench-" + std::to_string(getpid()) + "-" + picture.name + (picture.png ? ".png" : ".jpg"));
    const QImage image = photograph(picture.width, picture.height);
    if (picture.png) {
        image.save(QString::fromStdString(path.string()), "PNG", kPngQuality);
    } else {
        const Bytes jpeg = encodeJpeg(image);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    return made.emplace(picture.name, path).first->second;
}

Bytes readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The limit: the file already in memory, decoded into a buffer that was
// touched before, exactly as the block's rows want it.
void bareTurboJpeg(benchmark::State& state, const Picture* picture)
{
    const Bytes jpeg = readAll(pictureFile(*picture));
    const int stride = picture->width * 4;
    std::vector<unsigned char> rows(std::size_t(stride) * picture->height, 0);
    tjhandle handle = tjInitDecompress();
    for (auto _ : state) {
        if (tjDecompress2(handle, jpeg.data(), jpeg.size(), rows.data(), picture->width, stride,
                picture->height, TJPF_BGRX, TJFLAG_BOTTOMUP)
            != 0)
            state.SkipWithError(tjGetErrorStr2(handle));
        benchmark::DoNotOptimize(rows.data());
    }
    tjDestroy(handle);
}

void qtReader(benchmark::State& state, const Picture* picture)
{
    const QString path = QString::fromStdString(pictureFile(*picture).string());
    QImageReader::setAllocationLimit(1024);
    for (auto _ : state) {
        QImageReader reader(path);
        const QImage image = reader.read();
        if (image.isNull())
            state.SkipWithError("QImageReader failed");
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The picture's zlib stream: its IDAT chunks' contents, joined.
Bytes pngDataStream(const Bytes& png)
{
    Bytes stream;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16
            | std::size_t(png[at + 2]) << 8 | png[at + 3];
        if (std::equal(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8), "IDAT"))
            stream.insert(stream.end(), png.begin() + std::ptrdiff_t(at + 8),
                png.begin() + std::ptrdiff_t(at + 8 + length));
        at += 12 + length;
    }
    return stream;
}

// zlib alone: the floor under any PNG decoder that uses it.
void bareZlib(benchmark::State& state, const Picture* picture)
{
    const Bytes stream = pngDataStream(readAll(pictureFile(*picture)));
    // Filter byte and RGB samples of each row.
    std::vector<unsigned char> rows(std::size_t(picture->width * 3 + 1) * picture->height + 1024);
    for (auto _ : state) {
        uLongf size = uLongf(rows.size());
        if (uncompress(rows.data(), &size, stream.data(), uLong(stream.size())) != Z_OK)
            state.SkipWithError("zlib failed");
        benchmark::DoNotOptimize(rows.data());
    }
}

void bareSpng(benchmark::State& state, const Picture* picture)
{
    const Bytes png = readAll(pictureFile(*picture));
    std::vector<unsigned char> rows(std::size_t(picture->width) * 4 * picture->height);
    for (auto _ : state) {
        spng_ctx* context = spng_ctx_new(0);
        spng_set_png_buffer(context, png.data(), png.size());
        if (spng_decode_image(context, rows.data(), rows.size(), SPNG_FMT_RGBA8, 0) != 0)
            state.SkipWithError("libspng failed");
        spng_ctx_free(context);
        benchmark::DoNotOptimize(rows.data());
    }
}

struct PngSource {
    const Bytes* png;
    std::size_t at;
};

void readPngBytes(png_structp decoder, png_bytep into, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(decoder));
    if (source->at + length > source->png->size())
        png_error(decoder, "read past the end");
    std::copy_n(source->png->data() + source->at, length, into);
    source->at += length;
}

// libpng as an image viewer uses it: B, G, R and a filler byte per pixel.
void bareLibpng(benchmark::State& state, const Picture* picture)
{
    const Bytes png = readAll(pictureFile(*picture));
    std::vector<unsigned char> rows(std::size_t(picture->width) * 4 * picture->height);
    for (auto _ : state) {
        png_structp decoder = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(decoder);
        PngSource source { &png, 0 };
        if (setjmp(png_jmpbuf(decoder))) {
            state.SkipWithError("libpng failed");
            png_destroy_read_struct(&decoder, &info, nullptr);
            break;
        }
        png_set_read_fn(decoder, &source, readPngBytes);
        png_read_info(decoder, info);
        png_set_bgr(decoder);
        png_set_filler(decoder, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(decoder, info);
        const std::size_t stride = std::size_t(picture->width) * 4;
        for (int y = 0; y < picture->height; ++y)
            png_read_row(decoder, rows.data() + stride * std::size_t(y), nullptr);
        png_read_end(decoder, nullptr);
        png_destroy_read_struct(&decoder, &info, nullptr);
        benchmark::DoNotOptimize(rows.data());
    }
}

void readFileIntoDib(benchmark::State& state, const Picture* picture)
{
    const std::string path = pictureFile(*picture).string();
    PackedDib* shown = ReadFileIntoDIB(path.c_str());
    for (auto _ : state) {
        PackedDib* next = ReadFileIntoDIB(path.c_str());
        if (next == nullptr)
            state.SkipWithError("ReadFileIntoDIB failed");
        benchmark::DoNotOptimize(next);
        DIBFree(shown);
        shown = next;
    }
    DIBFree(shown);
}

// The first slides of a show: no picture is held, so there is no spare block
// and every read maps and zeroes fresh memory.
void readFileIntoFreshDib(benchmark::State& state, const Picture* picture)
{
    const std::string path = pictureFile(*picture).string();
    for (auto _ : state) {
        PackedDib* dib = ReadFileIntoDIB(path.c_str());
        if (dib == nullptr)
            state.SkipWithError("ReadFileIntoDIB failed");
        benchmark::DoNotOptimize(dib);
        DIBFree(dib);
    }
}

struct Timing {
    double realMs = 0;
    double cpuMs = 0;
};

// Keeps each run's time per iteration, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                timings[run.benchmark_name()] = { run.GetAdjustedRealTime(), run.GetAdjustedCPUTime() };
    }
    std::map<std::string, Timing> timings;
};

// Wall-clock ratios, and the same from the CPU time of the decoding thread
// (page faults included), which a busy machine disturbs less.
void printRatios(const std::map<std::string, Timing>& timings)
{
    auto timing = [&](const char* method, const Picture& picture) {
        const auto found = timings.find(std::string(method) + "/" + picture.name + "/real_time");
        return found == timings.end() ? Timing {} : found->second;
    };
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\nJPEG      %9s %9s %9s %9s | %12s %12s | %12s %12s\n", "bare ms", "qt ms", "imglib ms",
        "fresh ms", "imglib/bare", "qt/imglib", "cpu i/b", "cpu q/i");
    for (const Picture& picture : kPictures) {
        if (picture.png)
            continue;
        const Timing bare = timing("BareTurboJpeg", picture), qt = timing("QImageReader", picture),
                     ours = timing("ReadFileIntoDIB", picture),
                     fresh = timing("ReadFileIntoFreshDIB", picture);
        std::printf("%-9s %9.1f %9.1f %9.1f %9.1f | %12.2f %12.2f | %12.2f %12.2f\n", picture.name,
            bare.realMs, qt.realMs, ours.realMs, fresh.realMs, ratio(ours.realMs, bare.realMs),
            ratio(qt.realMs, ours.realMs), ratio(ours.cpuMs, bare.cpuMs), ratio(qt.cpuMs, ours.cpuMs));
    }
    std::printf("\nPNG       %9s %9s %9s %9s %9s %9s | %12s %12s %12s\n", "zlib ms", "spng ms", "libpng ms",
        "qt ms", "imglib ms", "fresh ms", "imglib/spng", "imglib/png", "cpu i/png");
    for (const Picture& picture : kPictures) {
        if (!picture.png)
            continue;
        const Timing zlib = timing("BareZlib", picture), spng = timing("BareLibspng", picture),
                     libpng = timing("BareLibpng", picture), qt = timing("QImageReader", picture),
                     ours = timing("ReadFileIntoDIB", picture),
                     fresh = timing("ReadFileIntoFreshDIB", picture);
        std::printf("%-9s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f | %12.2f %12.2f %12.2f\n", picture.name,
            zlib.realMs, spng.realMs, libpng.realMs, qt.realMs, ours.realMs, fresh.realMs,
            ratio(ours.realMs, spng.realMs), ratio(ours.realMs, libpng.realMs),
            ratio(ours.cpuMs, libpng.cpuMs));
    }
    std::printf("targets: JPEG imglib/bare <= 1.05; PNG imglib/png well below 1\n");
}

template <typename Method> void add(const char* method, Method run, const Picture& picture)
{
    benchmark::RegisterBenchmark((std::string(method) + "/" + picture.name).c_str(), run, &picture)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

void registerAll()
{
    for (const Picture& picture : kPictures) {
        if (picture.png) {
            add("BareZlib", bareZlib, picture);
            add("BareLibspng", bareSpng, picture);
            add("BareLibpng", bareLibpng, picture);
        } else {
            add("BareTurboJpeg", bareTurboJpeg, picture);
        }
        add("QImageReader", qtReader, picture);
        add("ReadFileIntoDIB", readFileIntoDib, picture);
        add("ReadFileIntoFreshDIB", readFileIntoFreshDib, picture);
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (const Picture& picture : kPictures)
        pictureFile(picture);
    registerAll();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter.timings);
    for (const Picture& picture : kPictures)
        fs::remove(pictureFile(picture));
    benchmark::Shutdown();
    return 0;
}
