#include "imglib/JpegReader.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <sched.h>
#include <turbojpeg.h>

#include "imglib/Decoders.h"
#include "imglib/EmbeddedProfile.h"
#include "imglib/ExifOrientation.h"
#include "imglib/JpegEntropyIndex.h"
#include "imglib/JpegFrame.h"
#include "imglib/JpegIndexedStripSource.h"
#include "imglib/JpegScans.h"
#include "imglib/JpegStripSource.h"
#include "imglib/JpegStrips.h"
#include "imglib/WorkThread.h"

namespace imglib {

namespace {

constexpr std::uint8_t kSoi[] = { 0xFF, 0xD8 };
constexpr std::size_t kOutputBytesPerPixel = 4;
// Each scan of a progressive file is a pass over the whole picture, so a
// hostile file of hundreds of scans keeps the decoder busy for many seconds.
// Encoders write a dozen or so (libjpeg's progression: 10 for a colour
// picture, 6 for a grey one). Any picture may have kScansAnyPictureMay; more,
// up to TurboJPEG's own limit, only while their passes cost no more than
// kMaxScans over a 2-megapixel picture.
constexpr std::uint64_t kMaxScans = 500;
constexpr std::uint64_t kScansAnyPictureMay = 64;
constexpr std::uint64_t kScanPixelBudget = kMaxScans << 21;
constexpr int kWarningLevel = -1;
// Below this many pixels a picture decodes in a few milliseconds, less than
// what starting threads would win.
constexpr std::int64_t kMinStripPixels = std::int64_t(1) << 22;
// Rows each strip keeps at the least, so that the row of MCUs of context
// above and below it stays a small part of its work.
constexpr std::int64_t kMinStripRows = 128;
constexpr unsigned kMaxStripThreads = 16;

// The header check of the TurboJPEG interface, which refuses sampling
// factors it has no name for.
bool turboJpegTakes(const std::uint8_t* data, std::size_t size)
{
    tjhandle handle = tjInitDecompress();
    if (handle == nullptr)
        return false;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    const int result = tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colourspace);
    const bool takes = result == 0 || tjGetErrorCode(handle) == TJERR_WARNING;
    tjDestroy(handle);
    return takes;
}

struct ErrorTrap {
    jpeg_error_mgr manager; // first, so libjpeg's pointer to it is one to the trap
    std::jmp_buf jump;
    volatile bool warned;
    volatile bool begun; // the sink has its block: rows decoded so far are kept
};

[[noreturn]] void leave(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

// Warnings (a damaged or truncated file) are noted, not shown.
void noteMessage(j_common_ptr info, int level)
{
    if (level == kWarningLevel)
        reinterpret_cast<ErrorTrap*>(info->err)->warned = true;
}

std::uint64_t allowedScans(std::uint64_t width, std::uint64_t height)
{
    const std::uint64_t pixels = std::max<std::uint64_t>(1, width * height);
    return std::clamp(kScanPixelBudget / pixels, kScansAnyPictureMay, kMaxScans);
}

// Scans beyond those counted ahead (a file whose markers the count read
// otherwise) still end the decode.
void limitScans(j_common_ptr info)
{
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (std::uint64_t(decompress->input_scan_number)
        > allowedScans(decompress->image_width, decompress->image_height))
        leave(info);
}

bool isCmyk(J_COLOR_SPACE space)
{
    return space == JCS_CMYK || space == JCS_YCCK;
}

// Everything after the header. It keeps no object with a destructor of its
// own: libjpeg may leave it by longjmp.
int decodeRows(jpeg_decompress_struct& info, ErrorTrap& trap, const PictureShape& shape,
    const ColourDescription& profile, RowSink& sink, std::vector<std::uint8_t>& row)
{
    if (const int error = sink.begin(shape); error != kImgLibNoError)
        return error;
    sink.describeColours(profile);
    trap.begun = true;
    jpeg_start_decompress(&info);
    row.resize(std::size_t(info.output_width) * kOutputBytesPerPixel);
    for (std::int64_t y = 0; info.output_scanline < info.output_height; ++y) {
        // Rows the block does not show (a picture read fitted to a smaller
        // box) are entropy-decoded only: libjpeg skips their transform,
        // upsampling and colour conversion.
        JDIMENSION unwanted = 0;
        while (info.output_scanline + unwanted < info.output_height && !sink.wantsRow(y + unwanted))
            ++unwanted;
        if (unwanted > 0) {
            if (jpeg_skip_scanlines(&info, unwanted) != unwanted)
                break;
            y += unwanted;
            if (info.output_scanline >= info.output_height)
                break;
        }
        std::uint8_t* into = sink.directRow(y);
        JSAMPROW target = into != nullptr ? into : row.data();
        if (jpeg_read_scanlines(&info, &target, 1) != 1)
            break;
        sink.putRow(y, target);
    }
    return kImgLibNoError;
}

// What every strip of one picture shares: the file is cut at its restart
// markers (`map`) or from its entropy index (`index`).
struct StripDecode {
    const std::uint8_t* jpeg = nullptr; // the whole file
    const JpegStripMap* map = nullptr;
    const JpegEntropyIndex* index = nullptr;
    J_COLOR_SPACE colours = JCS_EXT_BGRX;
    RowSink* sink = nullptr; // takes rows from several threads at once
    std::size_t rowBytes = 0; // of a decoded row
};

// One strip of a picture being decoded on several threads.
struct StripJob {
    JpegStrip strip;
    JpegStripBytes bytes;
    std::uint32_t top = 0; // the picture row of the strip's first decoded row
    bool decoded = false;
};

bool keepsRow(const StripDecode& decode, const StripJob& job, std::int64_t y)
{
    return y >= job.strip.keepFirst && y < job.strip.keepEnd && decode.sink->wantsRow(y);
}

// Rows the block takes as they are are decoded straight into it; each
// strip hands its own rows, through its own lane. `attach` makes the
// strip's bytes the decoder's source. Keeps no object with a destructor of
// its own: libjpeg may leave it by longjmp.
template <typename Attach>
bool decodeStripRows(const StripDecode& decode, const StripJob& job, RowLane& lane, std::uint8_t* scratch,
    const Attach& attach)
{
    jpeg_decompress_struct info {};
    ErrorTrap trap {};
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = leave;
    trap.manager.emit_message = noteMessage;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    attach(info);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = decode.colours;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        // Rows of the context or that the block does not show are
        // entropy-decoded only, as in the one-pass decode.
        JDIMENSION unwanted = 0;
        while (info.output_scanline + unwanted < info.output_height
            && !keepsRow(decode, job, std::int64_t(job.top) + info.output_scanline + unwanted))
            ++unwanted;
        if (unwanted > 0 && jpeg_skip_scanlines(&info, unwanted) != unwanted)
            break;
        if (info.output_scanline >= info.output_height)
            break;
        const std::int64_t y = std::int64_t(job.top) + info.output_scanline;
        const bool keep = keepsRow(decode, job, y);
        std::uint8_t* direct = keep ? lane.directRow(y) : nullptr;
        JSAMPROW target = direct != nullptr ? direct : scratch;
        if (jpeg_read_scanlines(&info, &target, 1) != 1)
            break;
        if (keep)
            lane.putRow(y, target);
    }
    const bool whole = info.output_scanline == info.output_height && !trap.warned;
    jpeg_destroy_decompress(&info);
    return whole;
}

// A strip that cannot have its buffers is not decoded: the caller then
// decodes the picture in one pass.
void decodeStrip(const StripDecode& decode, StripJob& job)
{
    try {
        std::vector<std::uint8_t> scratch(decode.rowBytes);
        RowLane lane(*decode.sink);
        if (decode.index != nullptr) {
            // A strip of an indexed file is a JPEG of its own, its data
            // shifted: made a piece at a time as the strip's decoder reads it.
            JpegIndexedStripSource source(decode.jpeg, *decode.index, job.strip);
            job.decoded = decodeStripRows(decode, job, lane, scratch.data(),
                [&source](jpeg_decompress_struct& info) { source.attach(info); });
            return;
        }
        JpegStripSource source(decode.jpeg, *decode.map, job.bytes);
        job.decoded = decodeStripRows(decode, job, lane, scratch.data(),
            [&source](jpeg_decompress_struct& info) { source.attach(info); });
    } catch (const std::bad_alloc&) {
        job.decoded = false;
    }
}

// The cores this process may run on (its affinity, as a container or
// taskset limits it).
unsigned usableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return unsigned(std::max(1, CPU_COUNT(&cores)));
    return std::max(1U, std::thread::hardware_concurrency());
}

unsigned stripThreads(const PictureShape& shape)
{
    if (shape.width * shape.height < kMinStripPixels)
        return 1;
    return unsigned(
        std::min<std::int64_t>({ usableCores(), kMaxStripThreads, shape.height / kMinStripRows }));
}

// Runs every job, each on a thread of its own but the first, which runs on
// this one; a job whose thread cannot be started (the address space is
// limited) runs here too.
void runStripJobs(const StripDecode& decode, std::vector<StripJob>& jobs)
{
    std::vector<std::unique_ptr<WorkThread>> threads;
    std::vector<StripJob*> here { &jobs.front() };
    for (std::size_t i = 1; i < jobs.size(); ++i) {
        StripJob* job = &jobs[i];
        auto thread = std::make_unique<WorkThread>([&decode, job] { decodeStrip(decode, *job); });
        if (thread->started())
            threads.push_back(std::move(thread));
        else
            here.push_back(job);
    }
    for (StripJob* job : here)
        decodeStrip(decode, *job);
}

// Decodes a JPEG whose restart intervals begin its rows of MCUs, or one
// without restart markers that its entropy index holds, in strips on
// several threads, bit for bit as one decode would. False, with the sink as
// before, when the file cannot be cut, the picture is small, the sink wants
// its rows in order, or a strip does not decode cleanly (a damaged file):
// the caller then decodes it in one pass, with its own rules for damage.
bool readInStrips(const std::uint8_t* data, std::size_t size, J_COLOR_SPACE colours,
    const PictureShape& shape, const ColourDescription& profile, RowSink& sink)
{
    const unsigned threads = stripThreads(shape);
    if (threads < 2)
        return false;
    const std::optional<JpegStripMap> map = mapJpegStrips(data, size);
    const std::optional<JpegEntropyIndex> index = map ? std::nullopt : indexJpegEntropy(data, size, threads);
    if (!map && !index)
        return false;
    const JpegStripGeometry& geometry = map ? static_cast<const JpegStripGeometry&>(*map) : *index;
    const std::vector<JpegStrip> strips = cutJpegStrips(geometry, threads);
    if (strips.size() < 2 || sink.begin(shape) != kImgLibNoError)
        return false;
    if (!sink.takesRowsInAnyOrder()) {
        sink.abandon();
        return false;
    }
    sink.describeColours(profile);
    const StripDecode decode { data, map ? &*map : nullptr, index ? &*index : nullptr, colours, &sink,
        std::size_t(shape.width) * kOutputBytesPerPixel };
    std::vector<StripJob> jobs(strips.size());
    for (std::size_t i = 0; i < strips.size(); ++i)
        jobs[i] = { strips[i], map ? jpegStripBytes(*map, strips[i]) : JpegStripBytes {},
            strips[i].decodeFirst * geometry.mcuHeight, false };
    runStripJobs(decode, jobs);
    if (std::all_of(jobs.begin(), jobs.end(), [](const StripJob& job) { return job.decoded; }))
        return true;
    sink.abandon();
    return false;
}

} // namespace

bool recognisesJpeg(PictureSource& source)
{
    return source.holdsAt(0, kSoi, sizeof kSoi);
}

// Every object with a destructor lives outside the stretch that libjpeg can
// leave by longjmp, so a fatal error skips none of them.
int readJpeg(PictureSource& source, RowSink& sink)
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (const int error = source.wholeFile(data, size); error != kImgLibNoError)
        return error;
    if (!turboJpegTakes(data, size))
        return kNotMine;
    jpeg_decompress_struct info {};
    ErrorTrap trap {};
    jpeg_progress_mgr progress {};
    std::vector<std::uint8_t> row;
    PictureShape shape;
    const ColourDescription profile = describeIcc(jpegIccProfile(data, size));
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = leave;
    trap.manager.emit_message = noteMessage;
    progress.progress_monitor = limitScans;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return trap.begun && trap.warned ? kImgLibNoError : kImgLibUnsupported;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (const std::uint64_t allowed = allowedScans(info.image_width, info.image_height);
        info.progressive_mode != 0 && countJpegScans(data, size, allowed) > allowed) {
        jpeg_destroy_decompress(&info);
        return kImgLibUnsupported;
    }
    const bool cmyk = isCmyk(info.jpeg_color_space);
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    shape.width = info.image_width;
    shape.height = info.image_height;
    shape.layout = cmyk ? PixelLayout::cmykInverted : PixelLayout::bgrx;
    shape.orientation = jpegOrientation(data, size);
    shape.workingBytes = jpegCoefficientBytes(data, size);
    if (readInStrips(data, size, info.out_color_space, shape, profile, sink)) {
        jpeg_destroy_decompress(&info);
        return kImgLibNoError;
    }
    const int error = decodeRows(info, trap, shape, profile, sink, row);
    // The rest of the file (trailing data, a missing end marker) is of no
    // interest once the rows are in.
    jpeg_destroy_decompress(&info);
    return error;
}

} // namespace imglib
