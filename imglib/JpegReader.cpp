#include "imglib/JpegReader.h"

#include <algorithm>

#include <turbojpeg.h>

#include "imglib/ExifOrientation.h"

namespace imglib {

namespace {

constexpr std::uint8_t kSoiFirst = 0xFF;
constexpr std::uint8_t kSoiSecond = 0xD8;
constexpr unsigned kTrueColourBits = 32;
constexpr int kBytesPerPixel = 4;
constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr unsigned kFullScale = 255;
// libjpeg-turbo refuses progressive files with more scans than its own limit,
// which keeps a hostile file from taking minutes.
constexpr int kDecodeFlags = TJFLAG_LIMITSCANS;

// A TurboJPEG instance for one picture. Instances are never shared between
// files: libjpeg keeps the Huffman and quantisation tables of the last file it
// read, and a file without its own (motion-JPEG frames) would be decoded with
// another picture's tables.
class TjInstance {
public:
    explicit TjInstance(tjhandle handle)
        : handle_(handle)
    { }
    ~TjInstance()
    {
        if (handle_ != nullptr)
            tjDestroy(handle_);
    }
    TjInstance(const TjInstance&) = delete;
    TjInstance& operator=(const TjInstance&) = delete;
    tjhandle get() const { return handle_; }

private:
    tjhandle handle_;
};

struct TjBuffer {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    TjBuffer() = default;
    TjBuffer(const TjBuffer&) = delete;
    TjBuffer& operator=(const TjBuffer&) = delete;
    ~TjBuffer() { tjFree(data); }
    void swap(TjBuffer& other)
    {
        std::swap(data, other.data);
        std::swap(size, other.size);
    }
};

// A call that returned -1 only for a warning still produced its result.
bool succeeded(int result, tjhandle handle)
{
    return result == 0 || tjGetErrorCode(handle) == TJERR_WARNING;
}

// How a stored picture is made upright: an optional lossless transform of the
// compressed data, then the decode either bottom-up (as the block wants) or
// top-down (which mirrors it top to bottom for free), then an optional mirror
// of each row in place.
struct Steps {
    int transform = TJXOP_NONE;
    bool topDown = false;
    bool mirrorRows = false;
};

Steps stepsFor(Orientation orientation)
{
    switch (orientation) {
    case Orientation::upright:
        return {};
    case Orientation::mirrored:
        return { TJXOP_NONE, false, true };
    case Orientation::upsideDown:
        return { TJXOP_NONE, true, true };
    case Orientation::flipped:
        return { TJXOP_NONE, true, false };
    case Orientation::transposed:
        return { TJXOP_TRANSPOSE, false, false };
    case Orientation::turnedLeft:
        return { TJXOP_TRANSPOSE, false, true };
    case Orientation::transversed:
        return { TJXOP_TRANSPOSE, true, true };
    case Orientation::turnedRight:
        return { TJXOP_TRANSPOSE, true, false };
    }
    return {};
}

// The single transform that does all of a turn that would otherwise need a
// row mirror. It is exact only when the picture has no partial blocks on the
// edges it moves, so it is asked for as "perfect" and given up otherwise.
int wholeTurnFor(Orientation orientation)
{
    switch (orientation) {
    case Orientation::turnedLeft:
        return TJXOP_ROT90;
    case Orientation::transversed:
        return TJXOP_TRANSVERSE;
    default:
        return TJXOP_NONE;
    }
}

// Transforms the compressed picture into `out`; on failure `out` is untouched.
bool transform(const std::uint8_t* data, std::size_t size, int operation, int options, TjBuffer& out)
{
    const TjInstance transformer(tjInitTransform());
    if (transformer.get() == nullptr)
        return false;
    tjtransform request {};
    request.op = operation;
    request.options = options | TJXOPT_COPYNONE;
    TjBuffer attempt;
    const int result
        = tjTransform(transformer.get(), data, size, 1, &attempt.data, &attempt.size, &request, kDecodeFlags);
    if (!succeeded(result, transformer.get()) || attempt.data == nullptr || attempt.size == 0)
        return false;
    out.swap(attempt);
    return true;
}

// Reads the header and checks the size it claims, before anything of that
// size is allocated by the transformer or the decoder.
int readHeader(
    tjhandle decoder, const std::uint8_t* data, std::size_t size, int& width, int& height, int& colourspace)
{
    int subsampling = 0;
    if (!succeeded(
            tjDecompressHeader3(decoder, data, size, &width, &height, &subsampling, &colourspace), decoder))
        return kImgLibUnsupported;
    return checkPictureSize(width, height);
}

bool isCmyk(int colourspace)
{
    return colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
}

// CMYK files from Adobe software store the inks inverted, as libjpeg hands
// them back: the colour is each inverted ink scaled by the inverted black.
void cmykToBgrx(PackedDib* dib)
{
    std::uint8_t* pixel = dibPixels(dib);
    std::uint8_t* const end = pixel + dib->header.biSizeImage;
    for (; pixel < end; pixel += kBytesPerPixel) {
        const unsigned cyan = pixel[0], magenta = pixel[1], yellow = pixel[2], black = pixel[3];
        pixel[0] = std::uint8_t((yellow * black + kFullScale / 2) / kFullScale);
        pixel[1] = std::uint8_t((magenta * black + kFullScale / 2) / kFullScale);
        pixel[2] = std::uint8_t((cyan * black + kFullScale / 2) / kFullScale);
        pixel[3] = std::uint8_t(kOpaque >> 24);
    }
}

void mirrorRows(PackedDib* dib)
{
    const std::size_t stride = dibRowStride(dib);
    std::uint8_t* row = dibPixels(dib);
    for (std::int32_t y = 0; y < dib->header.biHeight; ++y, row += stride) {
        auto* first = reinterpret_cast<std::uint32_t*>(row);
        std::reverse(first, first + dib->header.biWidth);
    }
}

enum class Outcome { clean, damaged, failed };

Outcome decodeInto(
    tjhandle decoder, const std::uint8_t* data, std::size_t size, PackedDib* dib, int format, int flags)
{
    const int result = tjDecompress2(decoder, data, size, dibPixels(dib), dib->header.biWidth,
        int(dibRowStride(dib)), dib->header.biHeight, format, flags);
    if (result == 0)
        return Outcome::clean;
    return succeeded(result, decoder) ? Outcome::damaged : Outcome::failed;
}

void fillOpaqueBlack(PackedDib* dib)
{
    auto* pixel = reinterpret_cast<std::uint32_t*>(dibPixels(dib));
    std::fill(pixel, pixel + dib->header.biSizeImage / kBytesPerPixel, kOpaque);
}

int decode(tjhandle decoder, const std::uint8_t* data, std::size_t size, bool topDown, DibPtr& out)
{
    int width = 0, height = 0, colourspace = 0;
    if (const int error = readHeader(decoder, data, size, width, height, colourspace);
        error != kImgLibNoError)
        return error;
    DibPtr dib;
    if (const int error = makeDib({ width, height, kTrueColourBits, 0 }, dib); error != kImgLibNoError)
        return error;
    const int format = isCmyk(colourspace) ? TJPF_CMYK : TJPF_BGRX;
    const int flags = kDecodeFlags | (topDown ? 0 : TJFLAG_BOTTOMUP);
    Outcome outcome = decodeInto(decoder, data, size, dib.get(), format, flags);
    if (outcome == Outcome::damaged) {
        // A damaged file may leave rows unwritten; decoded again over black
        // they show black rather than whatever the memory held.
        fillOpaqueBlack(dib.get());
        outcome = decodeInto(decoder, data, size, dib.get(), format, flags);
    }
    if (outcome == Outcome::failed)
        return kImgLibUnsupported;
    if (format == TJPF_CMYK)
        cmykToBgrx(dib.get());
    out = std::move(dib);
    return kImgLibNoError;
}

} // namespace

bool looksLikeJpeg(const std::uint8_t* data, std::size_t size)
{
    return size >= 2 && data[0] == kSoiFirst && data[1] == kSoiSecond;
}

int readJpeg(const std::uint8_t* data, std::size_t size, DibPtr& out)
{
    const TjInstance decoder(tjInitDecompress());
    if (decoder.get() == nullptr)
        return kImgLibOutOfMemory;
    int width = 0, height = 0, colourspace = 0;
    if (const int error = readHeader(decoder.get(), data, size, width, height, colourspace);
        error != kImgLibNoError)
        return error == kImgLibUnsupported ? kJpegHeaderRefused : error;
    const Orientation orientation = jpegOrientation(data, size);
    Steps steps = stepsFor(orientation);
    TjBuffer turned;
    if (const int whole = wholeTurnFor(orientation);
        whole != TJXOP_NONE && transform(data, size, whole, TJXOPT_PERFECT, turned)) {
        steps = {};
    } else if (steps.transform != TJXOP_NONE && !transform(data, size, steps.transform, 0, turned)) {
        // A file the transformer cannot read is decoded as stored, if at all.
        steps = {};
    }
    const std::uint8_t* source = turned.data != nullptr ? turned.data : data;
    const std::size_t sourceSize = turned.data != nullptr ? turned.size : size;
    if (const int error = decode(decoder.get(), source, sourceSize, steps.topDown, out);
        error != kImgLibNoError)
        return error;
    if (steps.mirrorRows)
        mirrorRows(out.get());
    return kImgLibNoError;
}

} // namespace imglib
