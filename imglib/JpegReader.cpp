#include "imglib/JpegReader.h"

#include <algorithm>

#include <turbojpeg.h>

#include "imglib/ExifOrientation.h"
#include "imglib/JpegFrame.h"
#include "imglib/JpegTurner.h"

namespace imglib {

namespace {

constexpr std::uint8_t kSoiFirst = 0xFF;
constexpr std::uint8_t kSoiSecond = 0xD8;
constexpr unsigned kTrueColourBits = 32;
constexpr int kBytesPerPixel = 4;
constexpr std::uint32_t kOpaque = 0xFF000000u;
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

// A call that returned -1 only for a warning still produced its result.
bool succeeded(int result, tjhandle handle)
{
    return result == 0 || tjGetErrorCode(handle) == TJERR_WARNING;
}

// How a stored picture that needs no quarter turn is made upright: decoded
// bottom-up (as the block wants) or top-down (which mirrors it top to bottom
// for free), then mirrored left to right in place where needed.
struct Steps {
    bool topDown = false;
    bool mirrorRows = false;
};

Steps stepsFor(Orientation orientation)
{
    switch (orientation) {
    case Orientation::mirrored:
        return { false, true };
    case Orientation::upsideDown:
        return { true, true };
    case Orientation::flipped:
        return { true, false };
    default:
        return {};
    }
}

bool needsQuarterTurn(Orientation orientation)
{
    return orientation >= Orientation::transposed;
}

// Reads the header and checks the size it claims, with the coefficients a
// progressive file makes the decoder hold, before anything of that size is
// allocated by the decoder.
int readHeader(
    tjhandle decoder, const std::uint8_t* data, std::size_t size, int& width, int& height, int& colourspace)
{
    int subsampling = 0;
    if (!succeeded(
            tjDecompressHeader3(decoder, data, size, &width, &height, &subsampling, &colourspace), decoder))
        return kImgLibUnsupported;
    return checkPictureSize(width, height, jpegCoefficientBytes(data, size));
}

bool isCmyk(int colourspace)
{
    return colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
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
        cmykToBgrx(dibPixels(dib.get()), dib->header.biSizeImage);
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
    if (needsQuarterTurn(orientation))
        return readJpegTurned(data, size, orientation, out);
    const Steps steps = stepsFor(orientation);
    if (const int error = decode(decoder.get(), data, size, steps.topDown, out); error != kImgLibNoError)
        return error;
    if (steps.mirrorRows)
        mirrorRows(out.get());
    return kImgLibNoError;
}

} // namespace imglib
