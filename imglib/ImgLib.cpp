#include "imglib/ImgLib.h"

#include <exception>
#include <new>

#include "imglib/BlockPool.h"
#include "imglib/ColourReducer.h"
#include "imglib/GifReader.h"
#include "imglib/HeifReader.h"
#include "imglib/JpegReader.h"
#include "imglib/JxlReader.h"
#include "imglib/LastError.h"
#include "imglib/PictureFile.h"
#include "imglib/PngReader.h"
#include "imglib/QtPictureReader.h"
#include "imglib/SvgReader.h"
#include "imglib/WebpReader.h"

namespace {

constexpr unsigned kMinColours = 2;
constexpr unsigned kMaxColours = 256;
constexpr int kDitherOption = 1;

// Formats told apart by their first bytes, each read by a decoder of its own.
struct Decoder {
    bool (*recognises)(const std::uint8_t* data, std::size_t size);
    int (*read)(const std::uint8_t* data, std::size_t size, imglib::DibPtr& out);
};

constexpr Decoder kDecoders[] = {
    { imglib::looksLikeHeif, imglib::readHeif },
    { imglib::looksLikeJxl, imglib::readJxl },
    { imglib::looksLikeSvg, imglib::readSvg },
};

template <typename Result> Result fail(int code, Result none)
{
    imglib::setLastError(code);
    return none;
}

int readPicture(const char* path, imglib::DibPtr& out)
{
    imglib::PictureFile picture;
    if (const int error = picture.open(path); error != kImgLibNoError)
        return error;
    // These are decoded as they are read: the file's bytes are never held
    // whole beside the block.
    if (imglib::looksLikePng(picture))
        return imglib::readPng(picture, out);
    if (imglib::looksLikeGif(picture))
        return imglib::readGif(picture, out);
    if (imglib::looksLikeWebp(picture)) {
        const int error = imglib::readWebp(picture, out);
        if (error != imglib::kWebpAnimated)
            return error;
    }
    if (imglib::looksLikeQtStreamed(picture))
        return imglib::readWithQt(picture, path, out);
    imglib::FileBytes file;
    if (const int error = picture.readAll(file); error != kImgLibNoError)
        return error;
    if (imglib::looksLikeJpeg(file.data.get(), file.size)) {
        const int error = imglib::readJpeg(file.data.get(), file.size, out);
        if (error != imglib::kJpegHeaderRefused)
            return error;
        return imglib::readWithQt(file.data.get(), file.size, path, out, true);
    }
    for (const Decoder& decoder : kDecoders)
        if (decoder.recognises(file.data.get(), file.size))
            return decoder.read(file.data.get(), file.size, out);
    return imglib::readWithQt(file.data.get(), file.size, path, out);
}

// The decoders below are C and C++ libraries; nothing they throw may cross
// this C-style interface.
template <typename Work> int guarded(Work work)
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return kImgLibOutOfMemory;
    } catch (const std::exception&) {
        return kImgLibUnsupported;
    }
}

bool alreadyQualifies(const PackedDib* dib, unsigned colours)
{
    return dib->header.biClrUsed >= 1 && dib->header.biClrUsed <= colours;
}

} // namespace

PackedDib* ReadFileIntoDIB(const char* path)
{
    if (path == nullptr || *path == '\0')
        return fail(kImgLibBadArgument, static_cast<PackedDib*>(nullptr));
    imglib::DibPtr dib;
    if (const int error = guarded([&] { return readPicture(path, dib); }); error != kImgLibNoError)
        return fail(error, static_cast<PackedDib*>(nullptr));
    return dib.release();
}

void SetImgLibScreenSize(std::int32_t width, std::int32_t height)
{
    imglib::setScreenSize(width, height);
}

PackedDib* ReduceDIB(PackedDib* dib, unsigned colours, int option)
{
    if (!imglib::BlockPool::isBlock(dib) || colours < kMinColours || colours > kMaxColours)
        return fail(kImgLibBadArgument, static_cast<PackedDib*>(nullptr));
    if (alreadyQualifies(dib, colours))
        return dib;
    imglib::DibPtr reduced;
    const bool dither = option == kDitherOption;
    if (const int error = guarded([&] { return imglib::reduceColours(dib, colours, dither, reduced); });
        error != kImgLibNoError)
        return fail(error, static_cast<PackedDib*>(nullptr));
    return reduced.release();
}

platform::Palette* CreateDIBPalette(const PackedDib* dib)
{
    if (!imglib::BlockPool::isBlock(dib) || dib->header.biClrUsed == 0)
        return fail(kImgLibBadArgument, static_cast<platform::Palette*>(nullptr));
    auto* palette = new (std::nothrow) platform::Palette;
    if (palette == nullptr)
        return fail(kImgLibOutOfMemory, static_cast<platform::Palette*>(nullptr));
    const RgbQuad* table = dibColourTable(dib);
    palette->entries.reserve(dib->header.biClrUsed);
    for (std::uint32_t i = 0; i < dib->header.biClrUsed; ++i)
        palette->entries.push_back(
            std::uint32_t(table[i].rgbRed) << 16 | std::uint32_t(table[i].rgbGreen) << 8 | table[i].rgbBlue);
    return palette;
}

void DIBFree(PackedDib* dib)
{
    if (dib == nullptr)
        return;
    if (!imglib::BlockPool::isBlock(dib)) {
        imglib::setLastError(kImgLibBadArgument);
        return;
    }
    imglib::BlockPool::instance().release(dib);
}

int GetLastImgLibError()
{
    return imglib::lastError();
}
