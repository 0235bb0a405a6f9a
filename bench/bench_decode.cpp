// Decoding speed of the picture library, side by side with its limits, in
// one run, on 24- and 2-megapixel JPEGs and PNGs made from generated
// photograph-like content:
// - for JPEG a bare TurboJPEG decode into a reused buffer of the block's
//   pixel format (what one thread cannot beat); for a JPEG without restart
//   markers the walk that indexes where its rows of MCUs begin (the part of a
//   decode in strips before the strips), on 1 thread and on 15, and its
//   decode from that index in strips on 1 to 15 threads;
// - for PNG the stages a PNG decode is made of: zlib alone inflating the
//   picture's data, bare libspng (inflate and unfilter) and bare libpng (what
//   feh's imlib2 uses), each from memory into a reused buffer of 4 bytes a
//   pixel;
// - for HEIC (a single picture, and a grid of tiles as phones write it) and
//   AVIF (12 megapixels, a phone's 4032 x 3024) bare libheif
//   into a picture of its own, for JPEG XL (12 megapixels) bare libjxl into a
//   reused buffer on the threads it suggests, for an SVG drawing fitted to a
//   1920 x 1080 screen Qt's SVG renderer into a reused image;
// - Qt's QImageReader where Qt reads the format (not HEIF or JPEG XL);
// - for HEIC, AVIF and JPEG XL, ReadFileIntoDIB again with the decoding
//   thread and every thread it starts held to one processor: what the
//   libraries gain from their own threads (libheif's tiles, libde265's and
//   dav1d's workers, libjxl's runner);
// - ReadFileIntoDIB in a slide show's order: the next picture is read while
//   the previous one is still held, then the previous one is released, so
//   the spare block serves each read as it does in the program; and with
//   nothing held, as for a show's first slides, so that each read maps and
//   zeroes a fresh block.
// - PNG stage by stage (see kPngCases), the reader on one thread and in its
//   two-thread pipeline.
// Prints the ratios at the end.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on
#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/resizable_parallel_runner.h>
#include <libheif/heif.h>
#include <png.h>
#include <sched.h>
#include <spng.h>
#include <time.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <zlib.h>

#include "bench/BenchSupport.h"
#include "imglib/ImgLib.h"
#include "imglib/JpegEntropyIndex.h"
#include "imglib/JpegIndexedStripSource.h"
#include "imglib/PictureFile.h"
#include "imglib/PictureSource.h"
#include "imglib/PngDataStream.h"
#include "imglib/PngReader.h"
#include "imglib/PngUnfilter.h"
#include "imglib/RowSink.h"
#include "tests/fixtures/JpegWithRestarts.h"
#include "tests/imglib/HeifBuilder.h"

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
    // A JPEG with a restart marker every this many rows of MCUs (0: none),
    // which the library decodes in strips on every core.
    int restartRows = 0;
};

const Picture kPictures[] = {
    { "jpeg24mp", 6000, 4000, false },
    { "jpeg24mp-restarts", 6000, 4000, false, 1 },
    { "jpeg2mp", 1728, 1152, false },
    { "png24mp", 6000, 4000, true },
    { "png2mp", 1728, 1152, true },
};

constexpr int kHeifQuality = 80;
constexpr float kJxlDistance = 1.0f; // visually lossless
constexpr int kJxlEffort = 3; // a quick encode; decoding speed hardly depends on it
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kSvgShapes = 400;

enum class Kind { heic, heicGrid, avif, jxl, svg };

// The formats with a decoder library of their own besides JPEG and PNG.
struct Format {
    const char* name;
    int width;
    int height;
    Kind kind;
};

const Format kFormats[] = {
    { "heic12mp", 4032, 3024, Kind::heic },
    // As phones write HEIC: a grid of 512 x 512 tiles, which libheif
    // decodes on several threads.
    { "heicgrid12mp", 4032, 3024, Kind::heicGrid },
    { "avif12mp", 4032, 3024, Kind::avif },
    { "jxl12mp", 4032, 3024, Kind::jxl },
    // A drawing of 1600 x 1200 units without an intrinsic size: drawn at
    // 1440 x 1080 on the screen.
    { "svg", 1600, 1200, Kind::svg },
};

// Gradients, grain and soft shapes: content that compresses like a photograph.
QImage photograph(int width, int height)
{
    QRandomGenerator random(7);
    QImage image = bench::gradientWithGrain(width, height, random);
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
        const Bytes jpeg = picture.restartRows > 0
            ? fixtures::encodeJpegWithRestarts(image, 3, 2, 2, picture.restartRows, 0, kJpegQuality)
            : encodeJpeg(image);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    return made.emplace(picture.name, path).first->second;
}

heif_error appendBytes(heif_context*, const void* data, std::size_t size, void* userdata)
{
    auto* out = static_cast<Bytes*>(userdata);
    out->insert(
        out->end(), static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
    return heif_error { heif_error_Ok, heif_suberror_Unspecified, "" };
}

// libheif with its quickest encoder settings: only the decode is measured.
Bytes encodeHeif(const QImage& image, bool av1)
{
    heif_image* picture = nullptr;
    heif_image_create(
        image.width(), image.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &picture);
    heif_image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), 8);
    int stride = 0;
    unsigned char* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        unsigned char* out = plane + std::size_t(stride) * y;
        for (int x = 0; x < image.width(); ++x, out += 3)
            out[0] = qRed(row[x]), out[1] = qGreen(row[x]), out[2] = qBlue(row[x]);
    }
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(
        context, av1 ? heif_compression_AV1 : heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, kHeifQuality);
    if (av1)
        heif_encoder_set_parameter(encoder, "speed", "9");
    else
        heif_encoder_set_parameter(encoder, "preset", "ultrafast");
    heif_context_encode_image(context, picture, encoder, nullptr, nullptr);
    Bytes bytes;
    heif_writer writer { 1, appendBytes };
    heif_context_write(context, &writer, &bytes);
    heif_encoder_release(encoder);
    heif_image_release(picture);
    heif_context_free(context);
    return bytes;
}

Bytes encodeJxl(const QImage& image)
{
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = std::uint32_t(image.width());
    info.ysize = std::uint32_t(image.height());
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    JxlEncoderSetBasicInfo(encoder, &info);
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    JxlEncoderSetColorEncoding(encoder, &colour);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    JxlEncoderSetFrameDistance(settings, kJxlDistance);
    JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, kJxlEffort);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    Bytes samples(std::size_t(rgb.width()) * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), std::size_t(rgb.width()) * 3,
            samples.data() + std::size_t(rgb.width()) * 3 * y);
    const JxlPixelFormat format { 3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0 };
    JxlEncoderAddImageFrame(settings, &format, samples.data(), samples.size());
    JxlEncoderCloseInput(encoder);
    Bytes out(1 << 20);
    unsigned char* next = out.data();
    std::size_t room = out.size();
    while (JxlEncoderProcessOutput(encoder, &next, &room) == JXL_ENC_NEED_MORE_OUTPUT) {
        const std::size_t used = std::size_t(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + used;
        room = out.size() - used;
    }
    out.resize(std::size_t(next - out.data()));
    JxlEncoderDestroy(encoder);
    return out;
}

// Soft shapes, gradients and text in a view box of width x height units.
Bytes drawing(int width, int height)
{
    QRandomGenerator random(11);
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " + std::to_string(width) + " "
        + std::to_string(height)
        + "'>\n<defs><linearGradient id='sky' x2='0' y2='1'><stop offset='0' "
          "stop-color='#3060c0'/><stop offset='1' stop-color='#f0d080'/></linearGradient></defs>\n<rect "
          "width='"
        + std::to_string(width) + "' height='" + std::to_string(height) + "' fill='url(#sky)'/>\n";
    for (int i = 0; i < kSvgShapes; ++i) {
        const QColor colour = QColor::fromHsv(random.bounded(360), 160, 220);
        svg += "<path d='M" + std::to_string(random.bounded(width)) + " "
            + std::to_string(random.bounded(height)) + " q 40 -60 80 0 t 80 0 l -40 70 z' fill='"
            + colour.name().toStdString()
            + "' fill-opacity='0.6' "
              "stroke='#202020' stroke-width='2'/>\n";
    }
    svg += "<text x='40' y='" + std::to_string(height - 40) + "' font-size='60'>Lumaro</text>\n</svg>\n";
    return Bytes(svg.begin(), svg.end());
}

void writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A grid of 512 x 512 tiles over the format's canvas, every tile the same
// coded picture: each costs a tile's decode all the same.
Bytes gridHeic(const Format& format)
{
    constexpr int kTile = 512;
    const imglib_test::CodedStill tile = imglib_test::codedStillOf(
        encodeHeif(photograph(kTile, kTile), false), imglib_test::HeifCodec::hevc);
    imglib_test::HeicLayout layout { kTile, kTile };
    layout.rows = unsigned((format.height + kTile - 1) / kTile);
    layout.columns = unsigned((format.width + kTile - 1) / kTile);
    layout.canvasWidth = std::uint32_t(format.width);
    layout.canvasHeight = std::uint32_t(format.height);
    return imglib_test::heicFile(tile, layout);
}

// The format's file, made once per run like the pictures'.
const fs::path& formatFile(const Format& format)
{
    static std::map<std::string, fs::path> made;
    auto found = made.find(format.name);
    if (found != made.end())
        return found->second;
    static const char* const kSuffixes[] = { ".heic", ".heic", ".avif", ".jxl", ".svg" };
    const fs::path path = fs::temp_directory_path()
        / ("lumaro-bench-" + std::to_string(getpid()) + "-" + format.name + kSuffixes[int(format.kind)]);
    if (format.kind == Kind::svg)
        writeFile(path, drawing(format.width, format.height));
    else if (format.kind == Kind::jxl)
        writeFile(path, encodeJxl(photograph(format.width, format.height)));
    else if (format.kind == Kind::heicGrid)
        writeFile(path, gridHeic(format));
    else
        writeFile(path, encodeHeif(photograph(format.width, format.height), format.kind == Kind::avif));
    return made.emplace(format.name, path).first->second;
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

// The serial part of decoding a JPEG without restart markers in strips: the
// pass over its Huffman codes that finds where each row of MCUs begins.
// On 1 thread, and shared among 15.
void entropyIndex(benchmark::State& state, const Picture* picture)
{
    const Bytes jpeg = readAll(pictureFile(*picture));
    for (auto _ : state) {
        const auto index = imglib::indexJpegEntropy(jpeg.data(), jpeg.size(), unsigned(state.range(0)));
        if (!index)
            state.SkipWithError("not indexed");
        benchmark::DoNotOptimize(index->rowStarts.data());
    }
    state.counters["MB/s"]
        = benchmark::Counter(double(jpeg.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The rows [keepFirst, keepEnd) of one strip's JPEG into `rows` (the whole
// picture's), the rows of its context skipped.
void decodeStripInto(const Bytes& jpeg, const imglib::JpegEntropyIndex& index, const imglib::JpegStrip& strip,
    std::uint32_t top, unsigned char* rows, std::size_t stride)
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    imglib::JpegIndexedStripSource source(jpeg.data(), index, strip);
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    source.attach(info);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    jpeg_skip_scanlines(&info, strip.keepFirst - top);
    while (top + info.output_scanline < strip.keepEnd) {
        JSAMPROW row = rows + (top + info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// A JPEG without restart markers decoded from its entropy index in as many
// strips as threads, each strip's JPEG made a piece at a time as its decoder
// reads it, as the library does on every core (1 thread: the index pass, then one decode).
void indexedStrips(benchmark::State& state, const Picture* picture)
{
    const Bytes jpeg = readAll(pictureFile(*picture));
    const std::size_t stride = std::size_t(picture->width) * 4;
    std::vector<unsigned char> rows(stride * std::size_t(picture->height), 0);
    for (auto _ : state) {
        const auto index = imglib::indexJpegEntropy(jpeg.data(), jpeg.size(), unsigned(state.range(0)));
        if (!index) {
            state.SkipWithError("not indexed");
            break;
        }
        const std::vector<imglib::JpegStrip> strips = imglib::cutJpegStrips(*index, unsigned(state.range(0)));
        auto decode = [&](const imglib::JpegStrip& strip) {
            decodeStripInto(jpeg, *index, strip, strip.decodeFirst * index->mcuHeight, rows.data(), stride);
        };
        std::vector<std::thread> threads;
        for (std::size_t i = 1; i < strips.size(); ++i)
            threads.emplace_back(decode, strips[i]);
        decode(strips.front());
        for (std::thread& thread : threads)
            thread.join();
        benchmark::DoNotOptimize(rows.data());
    }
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

// zlib alone: the floor under any PNG decoder that uses it. `rowBytes`:
// the samples of a row.
void inflateLoop(benchmark::State& state, const Bytes& png, std::size_t rowBytes, int height)
{
    const Bytes stream = pngDataStream(png);
    // Room for the filter bytes of every pass of an interlaced picture.
    std::vector<unsigned char> rows((rowBytes + 8) * std::size_t(height) * 2);
    for (auto _ : state) {
        uLongf size = uLongf(rows.size());
        if (uncompress(rows.data(), &size, stream.data(), uLong(stream.size())) != Z_OK)
            state.SkipWithError("zlib failed");
        benchmark::DoNotOptimize(rows.data());
    }
}

void bareZlib(benchmark::State& state, const Picture* picture)
{
    inflateLoop(state, readAll(pictureFile(*picture)), std::size_t(picture->width) * 3, picture->height);
}

void spngLoop(benchmark::State& state, const Bytes& png, int width, int height)
{
    std::vector<unsigned char> rows(std::size_t(width) * 4 * std::size_t(height));
    for (auto _ : state) {
        spng_ctx* context = spng_ctx_new(0);
        spng_set_png_buffer(context, png.data(), png.size());
        if (spng_decode_image(context, rows.data(), rows.size(), SPNG_FMT_RGBA8, 0) != 0)
            state.SkipWithError("libspng failed");
        spng_ctx_free(context);
        benchmark::DoNotOptimize(rows.data());
    }
}

void bareSpng(benchmark::State& state, const Picture* picture)
{
    spngLoop(state, readAll(pictureFile(*picture)), picture->width, picture->height);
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

// libpng as an image viewer uses it: B, G, R and a filler byte per pixel,
// the passes of an interlaced picture combined as it combines them.
void libpngLoop(benchmark::State& state, const Bytes& png, int width, int height)
{
    const std::size_t stride = std::size_t(width) * 4;
    std::vector<unsigned char> rows(stride * std::size_t(height));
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
        const int passes = png_set_interlace_handling(decoder);
        png_read_update_info(decoder, info);
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < height; ++y)
                png_read_row(decoder, rows.data() + stride * std::size_t(y), nullptr);
        png_read_end(decoder, nullptr);
        png_destroy_read_struct(&decoder, &info, nullptr);
        benchmark::DoNotOptimize(rows.data());
    }
}

void bareLibpng(benchmark::State& state, const Picture* picture)
{
    libpngLoop(state, readAll(pictureFile(*picture)), picture->width, picture->height);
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

// libheif's decode of the primary picture into its own interleaved RGB
// picture, from the file already in memory.
void bareLibheif(benchmark::State& state, const Format* format)
{
    const Bytes file = readAll(formatFile(*format));
    for (auto _ : state) {
        heif_context* context = heif_context_alloc();
        heif_image_handle* handle = nullptr;
        heif_image* image = nullptr;
        heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr);
        heif_context_get_primary_image_handle(context, &handle);
        if (heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code
            != heif_error_Ok)
            state.SkipWithError("libheif failed");
        benchmark::DoNotOptimize(image);
        heif_image_release(image);
        heif_image_handle_release(handle);
        heif_context_free(context);
    }
}

// libjxl's decode into a reused RGB buffer, on the thread count it suggests
// (as ReadFileIntoDIB runs it).
void bareLibjxl(benchmark::State& state, const Format* format)
{
    const Bytes file = readAll(formatFile(*format));
    Bytes rows(std::size_t(format->width) * format->height * 3, 0);
    const JxlPixelFormat pixels { 3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0 };
    for (auto _ : state) {
        JxlDecoder* decoder = JxlDecoderCreate(nullptr);
        void* runner = JxlResizableParallelRunnerCreate(nullptr);
        JxlDecoderSetParallelRunner(decoder, JxlResizableParallelRunner, runner);
        JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE);
        JxlDecoderSetInput(decoder, file.data(), file.size());
        JxlDecoderCloseInput(decoder);
        for (JxlDecoderStatus status = JxlDecoderProcessInput(decoder); status != JXL_DEC_FULL_IMAGE;
             status = JxlDecoderProcessInput(decoder)) {
            if (status == JXL_DEC_BASIC_INFO) {
                JxlBasicInfo info;
                JxlDecoderGetBasicInfo(decoder, &info);
                JxlResizableParallelRunnerSetThreads(
                    runner, JxlResizableParallelRunnerSuggestThreads(info.xsize, info.ysize));
            } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
                JxlDecoderSetImageOutBuffer(decoder, &pixels, rows.data(), rows.size());
            } else {
                state.SkipWithError("libjxl failed");
                break;
            }
        }
        benchmark::DoNotOptimize(rows.data());
        JxlResizableParallelRunnerDestroy(runner);
        JxlDecoderDestroy(decoder);
    }
}

// The size ReadFileIntoDIB draws the drawing at on the benchmark's screen.
QSize drawnSize(const Format& format)
{
    const double scale = std::min(double(kScreenWidth) / format.width, double(kScreenHeight) / format.height);
    return QSize(int(std::lround(format.width * scale)), int(std::lround(format.height * scale)));
}

// Qt's SVG renderer: the document parsed and drawn into a reused image.
void bareQtSvg(benchmark::State& state, const Format* format)
{
    const Bytes file = readAll(formatFile(*format));
    const QByteArray bytes(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    QImage image(drawnSize(*format), QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::black);
        QSvgRenderer renderer(bytes);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void qtReaderOfFormat(benchmark::State& state, const Format* format)
{
    const QString path = QString::fromStdString(formatFile(*format).string());
    for (auto _ : state) {
        QImageReader reader(path);
        reader.setScaledSize(drawnSize(*format));
        const QImage image = reader.read();
        if (image.isNull())
            state.SkipWithError("QImageReader failed");
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Holds the calling thread, and so every thread it starts meanwhile, to the
// one processor it runs on now, for the object's lifetime: a library's own
// threads then take turns on one core, and those that size themselves by the
// processors the process may use (dav1d) start only one.
class OneCore {
public:
    OneCore()
    {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneCore() { sched_setaffinity(0, sizeof saved_, &saved_); }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

private:
    cpu_set_t saved_ {};
};

double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The CPU time of every thread of the process per read, one figure a run,
// by format name and whether the read was held to one core.
std::map<std::pair<std::string, bool>, std::vector<double>> processCpuPerRead;

// In a show's order, as for the pictures above, on every core or on one; the
// process's CPU time per read is kept, the libraries' threads included.
void readFormatOnCores(benchmark::State& state, const Format* format, bool oneCore)
{
    const std::string path = formatFile(*format).string();
    const std::optional<OneCore> pinned = oneCore ? std::make_optional<OneCore>() : std::nullopt;
    PackedDib* shown = ReadFileIntoDIB(path.c_str());
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        PackedDib* next = ReadFileIntoDIB(path.c_str());
        if (next == nullptr)
            state.SkipWithError("ReadFileIntoDIB failed");
        benchmark::DoNotOptimize(next);
        DIBFree(shown);
        shown = next;
    }
    processCpuPerRead[{ format->name, oneCore }].push_back(
        (processCpuMs() - cpuBefore) / double(state.iterations()));
    DIBFree(shown);
}
void readFormatIntoDib(benchmark::State& state, const Format* format)
{
    readFormatOnCores(state, format, false);
}
void readFormatOnOneCore(benchmark::State& state, const Format* format)
{
    readFormatOnCores(state, format, true);
}

struct Timing {
    double realMs = 0;
    double cpuMs = 0;
};

// Keeps each run's time per iteration, for the ratios; with repetitions,
// the median of them.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration)
                timings[run.benchmark_name()] = { run.GetAdjustedRealTime(), run.GetAdjustedCPUTime() };
            else if (run.aggregate_name == "median")
                timings[run.run_name.str()] = { run.GetAdjustedRealTime(), run.GetAdjustedCPUTime() };
        }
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

const char* bareName(Kind kind)
{
    switch (kind) {
    case Kind::heic:
    case Kind::heicGrid:
    case Kind::avif:
        return "BareLibheif";
    case Kind::jxl:
        return "BareLibjxl";
    case Kind::svg:
        return "BareQtSvg";
    }
    return "";
}

// The new formats beside their own libraries (the CPU times are the calling
// thread's: libheif's and libjxl's workers are not counted).
void printFormatRatios(const std::map<std::string, Timing>& timings)
{
    auto timing = [&](const char* method, const Format& format) {
        const auto found = timings.find(std::string(method) + "/" + format.name + "/real_time");
        return found == timings.end() ? Timing {} : found->second;
    };
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\nOTHERS    %9s %9s %9s | %12s %12s | %12s\n", "bare ms", "qt ms", "imglib ms",
        "imglib/bare", "qt/imglib", "cpu i/b");
    for (const Format& format : kFormats) {
        const Timing bare = timing(bareName(format.kind), format), qt = timing("QImageReader", format),
                     ours = timing("ReadFileIntoDIB", format);
        std::printf("%-9s %9.1f %9.1f %9.1f | %12.2f %12.2f | %12.2f\n", format.name, bare.realMs, qt.realMs,
            ours.realMs, ratio(ours.realMs, bare.realMs), ratio(qt.realMs, ours.realMs),
            ratio(ours.cpuMs, bare.cpuMs));
    }
    std::printf("bare: libheif (HEIC, AVIF), libjxl, Qt's SVG renderer; Qt reads no HEIF or JPEG XL\n");
}

// What the libraries' own threads gain: every core against one, wall clock
// and the CPU time of all the process's threads per read (with repetitions,
// the medians; the CPU time's median is the upper one of an even count).
void printThreadGains(const std::map<std::string, Timing>& timings)
{
    const auto wallMs = [&](const std::string& name) {
        const auto found = timings.find(name + "/real_time");
        return found == timings.end() ? 0.0 : found->second.realMs;
    };
    const auto cpuMs = [&](const Format& format, bool oneCore) {
        const auto found = processCpuPerRead.find({ format.name, oneCore });
        if (found == processCpuPerRead.end())
            return 0.0;
        std::vector<double> runs = found->second;
        std::nth_element(runs.begin(), runs.begin() + std::ptrdiff_t(runs.size() / 2), runs.end());
        return runs[runs.size() / 2];
    };
    std::printf("\nTHREADS   %9s %9s %9s %9s | %12s\n", "all ms", "one ms", "cpu all", "cpu one", "one/all");
    for (const Format& format : kFormats) {
        if (format.kind == Kind::svg)
            continue;
        const std::string all = std::string("ReadFileIntoDIB/") + format.name;
        const std::string one = std::string("ReadFileIntoDIBOneCore/") + format.name;
        std::printf("%-9s %9.1f %9.1f %9.1f %9.1f | %12.2f\n", format.name, wallMs(all), wallMs(one),
            cpuMs(format, false), cpuMs(format, true), wallMs(all) > 0 ? wallMs(one) / wallMs(all) : 0.0);
    }
    std::printf("one core: the reading thread and the threads it starts held to one processor\n");
}

template <typename Method, typename Subject>
benchmark::internal::Benchmark* add(const char* method, Method run, const Subject& subject)
{
    return benchmark::RegisterBenchmark((std::string(method) + "/" + subject.name).c_str(), run, &subject)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// PNG stage by stage, on 8-bit RGB and RGBA pictures written by libpng with
// Paeth alone (the unfilter's worst case) or with libpng's own choice per
// row, and interlaced: bare zlib, libspng and libpng from memory; the
// reader's inflating stage (the file read by pieces, CRCs checked) and its
// unfiltering alone; the sink alone taking decoded rows; and the whole
// reader on one thread (libspng) and in its two-thread pipeline, for the
// whole picture and fitted to the screen as a show reads it.
struct PngCase {
    const char* name;
    int width;
    int height;
    bool alpha;
    int filters;
    bool interlaced;
};

const PngCase kPngCases[] = {
    { "rgb24mp-paeth", 6000, 4000, false, PNG_FILTER_PAETH, false },
    { "rgba24mp-paeth", 6000, 4000, true, PNG_FILTER_PAETH, false },
    { "rgb24mp-mixed", 6000, 4000, false, PNG_ALL_FILTERS, false },
    { "rgba24mp-mixed", 6000, 4000, true, PNG_ALL_FILTERS, false },
    { "rgb24mp-interlaced", 6000, 4000, false, PNG_ALL_FILTERS, true },
    { "rgb2mp-mixed", 1728, 1152, false, PNG_ALL_FILTERS, false },
    { "rgb1mp-mixed", 1152, 864, false, PNG_ALL_FILTERS, false },
};

void appendPngBytes(png_structp encoder, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(encoder));
    out->insert(out->end(), data, data + length);
}

Bytes encodePngCase(const PngCase& png)
{
    QImage image = photograph(png.width, png.height);
    if (png.alpha) {
        // A soft alpha ramp across the picture.
        image = image.convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < image.height(); ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x)
                row[x * 4 + 3] = uchar(255 - (x + y) * 200 / (image.width() + image.height()));
        }
    } else {
        image = image.convertToFormat(QImage::Format_RGB888);
    }
    Bytes out;
    png_structp encoder = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(encoder);
    png_set_write_fn(encoder, &out, appendPngBytes, nullptr);
    png_set_IHDR(encoder, info, png_uint_32(png.width), png_uint_32(png.height), 8,
        png.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
        png.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(encoder, PNG_FILTER_TYPE_BASE, png.filters);
    png_write_info(encoder, info);
    std::vector<png_bytep> rows;
    for (int y = 0; y < image.height(); ++y)
        rows.push_back(image.scanLine(y));
    png_write_image(encoder, rows.data());
    png_write_end(encoder, info);
    png_destroy_write_struct(&encoder, &info);
    return out;
}

std::map<std::string, fs::path>& madePngCaseFiles()
{
    static std::map<std::string, fs::path> made;
    return made;
}

const fs::path& pngCaseFile(const PngCase& png)
{
    std::map<std::string, fs::path>& made = madePngCaseFiles();
    auto found = made.find(png.name);
    if (found != made.end())
        return found->second;
    const fs::path path
        = fs::temp_directory_path() / ("lumaro-bench-" + std::to_string(getpid()) + "-" + png.name + ".png");
    writeFile(path, encodePngCase(png));
    return made.emplace(png.name, path).first->second;
}

std::size_t pngCaseRowBytes(const PngCase& png)
{
    return std::size_t(png.width) * (png.alpha ? 4 : 3);
}

void pngCaseZlib(benchmark::State& state, const PngCase* png)
{
    inflateLoop(state, readAll(pngCaseFile(*png)), pngCaseRowBytes(*png), png->height);
}

void pngCaseLibspng(benchmark::State& state, const PngCase* png)
{
    spngLoop(state, readAll(pngCaseFile(*png)), png->width, png->height);
}

void pngCaseLibpng(benchmark::State& state, const PngCase* png)
{
    libpngLoop(state, readAll(pngCaseFile(*png)), png->width, png->height);
}

// Where the first IDAT chunk of a PNG in memory starts.
std::size_t firstDataChunk(const Bytes& png)
{
    std::size_t at = 8;
    while (at + 8 <= png.size()
        && !std::equal(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8), "IDAT"))
        at += 12
            + (std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16 | std::size_t(png[at + 2]) << 8
                | png[at + 3]);
    return at;
}

// The reader's first stage alone: the data chunks read from the file a
// piece at a time, CRCs checked, inflated into one batch over and over.
void pngCaseInflateStage(benchmark::State& state, const PngCase* png)
{
    const std::string path = pngCaseFile(*png).string();
    const std::size_t first = firstDataChunk(readAll(path));
    const std::size_t stride = pngCaseRowBytes(*png) + 1;
    std::vector<std::uint8_t> batch(stride * 16);
    for (auto _ : state) {
        imglib::PictureFile file;
        file.open(path.c_str());
        imglib::PngDataStream data(file, first);
        for (int y = 0; y < png->height; y += 16)
            if (!data.inflate(batch.data(), stride * std::size_t(std::min(16, png->height - y))))
                state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(batch.data());
    }
}

// The filtered rows of a non-interlaced picture, inflated whole.
Bytes filteredRows(const PngCase& png)
{
    const Bytes stream = pngDataStream(readAll(pngCaseFile(png)));
    Bytes rows((pngCaseRowBytes(png) + 1) * std::size_t(png.height));
    uLongf size = uLongf(rows.size());
    uncompress(rows.data(), &size, stream.data(), uLong(stream.size()));
    return rows;
}

// The reader's second stage without the sink: every row unfiltered, from a
// copy of the filtered rows.
void pngCaseUnfilterStage(benchmark::State& state, const PngCase* png)
{
    const Bytes filtered = filteredRows(*png);
    const std::size_t rowBytes = pngCaseRowBytes(*png);
    const unsigned pixelBytes = png->alpha ? 4 : 3;
    const std::vector<std::uint8_t> zero(rowBytes, 0);
    Bytes rows = filtered;
    for (auto _ : state) {
        state.PauseTiming();
        rows = filtered;
        state.ResumeTiming();
        const std::uint8_t* above = zero.data();
        for (int y = 0; y < png->height; ++y) {
            std::uint8_t* row = rows.data() + (rowBytes + 1) * std::size_t(y);
            imglib::unfilterPngRow(row[0], row + 1, above, rowBytes, pixelBytes);
            above = row + 1;
        }
        benchmark::DoNotOptimize(rows.data());
    }
}

imglib::PixelSize pngCaseBox(bool fitted)
{
    return fitted ? imglib::PixelSize { kScreenWidth, kScreenHeight } : imglib::PixelSize {};
}

// The sink alone, handed every decoded row: conversion, and for a fitted
// read the sampling.
void pngCaseSinkStage(benchmark::State& state, const PngCase* png, bool fitted)
{
    const imglib::PixelLayout layout
        = png->alpha ? imglib::PixelLayout::rgbaStraightQt : imglib::PixelLayout::rgb;
    const std::size_t rowBytes = pngCaseRowBytes(*png);
    std::vector<std::uint8_t> row(rowBytes, 0x80);
    for (auto _ : state) {
        imglib::RowSink sink(pngCaseBox(fitted));
        if (sink.begin(imglib::PictureShape(png->width, png->height, layout)) != kImgLibNoError)
            state.SkipWithError("begin failed");
        for (int y = 0; y < png->height; ++y)
            if (sink.wantsRow(y))
                sink.putRow(y, row.data());
        imglib::DibPtr dib;
        sink.finish(dib);
        benchmark::DoNotOptimize(dib.get());
    }
}

// The whole reader into a fresh block, from the pipeline's size on
// (UINT64_MAX: one thread, through libspng alone).
void pngCaseReader(benchmark::State& state, const PngCase* png, bool fitted, std::uint64_t pipelineFrom)
{
    const std::string path = pngCaseFile(*png).string();
    for (auto _ : state) {
        imglib::PictureFile file;
        file.open(path.c_str());
        imglib::PictureSource source(file, path.c_str());
        imglib::RowSink sink(pngCaseBox(fitted));
        imglib::DibPtr dib;
        if (imglib::readPngPipelinedFrom(source, sink, pipelineFrom) != kImgLibNoError
            || sink.finish(dib) != kImgLibNoError)
            state.SkipWithError("the reader failed");
        benchmark::DoNotOptimize(dib.get());
    }
}

void registerPngCases()
{
    for (const PngCase& png : kPngCases) {
        add("PngZlib", pngCaseZlib, png);
        add("PngLibspng", pngCaseLibspng, png);
        add("PngLibpng", pngCaseLibpng, png);
        add("PngInflateStage", pngCaseInflateStage, png);
        if (!png.interlaced)
            add("PngUnfilterStage", pngCaseUnfilterStage, png);
        for (const bool fitted : { false, true }) {
            const std::string where = fitted ? "Fitted" : "Whole";
            add(("PngSink" + where).c_str(),
                [fitted](
                    benchmark::State& state, const PngCase* png) { pngCaseSinkStage(state, png, fitted); },
                png);
            add(("PngOneThread" + where).c_str(),
                [fitted](benchmark::State& state, const PngCase* png) {
                    pngCaseReader(state, png, fitted, UINT64_MAX);
                },
                png);
            add(("PngPipelined" + where).c_str(),
                [fitted](
                    benchmark::State& state, const PngCase* png) { pngCaseReader(state, png, fitted, 0); },
                png);
        }
    }
}

// Each stage's time, the reader's on one thread and in the pipeline, and
// the pipeline's ratios to one thread and to bare libpng.
void printPngCases(const std::map<std::string, Timing>& timings)
{
    auto ms = [&](const char* method, const PngCase& png) {
        const auto found = timings.find(std::string(method) + "/" + png.name + "/real_time");
        return found == timings.end() ? 0.0 : found->second.realMs;
    };
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\nPNG stages (ms)     %6s %6s %6s %7s %8s %6s %6s | %6s %6s %6s %6s | %7s %7s %7s\n", "zlib",
        "spng", "libpng", "inflate", "unfilter", "sink", "sinkF", "one", "pipe", "oneF", "pipeF", "pipe/1",
        "pipeF/1", "pipe/png");
    for (const PngCase& png : kPngCases) {
        const double one = ms("PngOneThreadWhole", png), pipe = ms("PngPipelinedWhole", png),
                     oneFitted = ms("PngOneThreadFitted", png), pipeFitted = ms("PngPipelinedFitted", png);
        std::printf(
            "%-19s %6.0f %6.0f %6.0f %7.0f %8.0f %6.0f %6.0f | %6.0f %6.0f %6.0f %6.0f | %7.2f %7.2f %7.2f\n",
            png.name, ms("PngZlib", png), ms("PngLibspng", png), ms("PngLibpng", png),
            ms("PngInflateStage", png), ms("PngUnfilterStage", png), ms("PngSinkWhole", png),
            ms("PngSinkFitted", png), one, pipe, oneFitted, pipeFitted, ratio(pipe, one),
            ratio(pipeFitted, oneFitted), ratio(pipe, ms("PngLibpng", png)));
    }
    std::printf("one: the reader on one thread (libspng); pipe: in two stages; F: fitted to %d x %d\n",
        kScreenWidth, kScreenHeight);
}

void removePngCaseFiles()
{
    for (const auto& [name, path] : madePngCaseFiles())
        fs::remove(path);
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
            if (picture.restartRows == 0) {
                add("EntropyIndex", entropyIndex, picture)->Arg(1)->Arg(15);
                add("IndexedStrips", indexedStrips, picture)->DenseRange(1, 15, 1);
            }
        }
        add("QImageReader", qtReader, picture);
        add("ReadFileIntoDIB", readFileIntoDib, picture);
        add("ReadFileIntoFreshDIB", readFileIntoFreshDib, picture);
    }
    for (const Format& format : kFormats) {
        if (format.kind == Kind::jxl)
            add(bareName(format.kind), bareLibjxl, format);
        else if (format.kind == Kind::svg)
            add(bareName(format.kind), bareQtSvg, format);
        else
            add(bareName(format.kind), bareLibheif, format);
        if (format.kind == Kind::svg)
            add("QImageReader", qtReaderOfFormat, format);
        add("ReadFileIntoDIB", readFormatIntoDib, format);
    }
    registerPngCases();
    for (const Format& format : kFormats)
        if (format.kind != Kind::svg)
            add("ReadFileIntoDIBOneCore", readFormatOnOneCore, format);
}

} // namespace

int main(int argc, char** argv)
{
    // Drawings need a QGuiApplication (their text needs fonts) and a screen
    // to be fitted to.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    SetImgLibScreenSize(kScreenWidth, kScreenHeight);
    for (const Picture& picture : kPictures)
        pictureFile(picture);
    for (const Format& format : kFormats)
        formatFile(format);
    registerAll();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter.timings);
    printFormatRatios(reporter.timings);
    printPngCases(reporter.timings);
    printThreadGains(reporter.timings);
    for (const Picture& picture : kPictures)
        fs::remove(pictureFile(picture));
    for (const Format& format : kFormats)
        fs::remove(formatFile(format));
    removePngCaseFiles();
    benchmark::Shutdown();
    return 0;
}
