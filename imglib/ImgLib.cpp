/*
 * Puts the library's public C-style functions over its C++ classes. A read opens or adopts a file,
 * wraps it as a source, decodes it into a row sink and hands the finished block to the caller.
 * Failures come back as null (or false) instead of an exception from a decoder, and where a block
 * or palette was asked for, the reason is left as the thread's last error. The reducing and
 * palette functions come in pairs: one first proves its pointer is a live pool block, the other
 * takes the caller's word for the layout.
 */
#include "imglib/ImgLib.h"

#include <exception>
#include <new>

#include "imglib/AveragedPlacement.h"
#include "imglib/BlockPool.h"
#include "imglib/ColourReducer.h"
#include "imglib/ColourTransform.h"
#include "imglib/Decoders.h"
#include "imglib/LastError.h"
#include "imglib/PictureFile.h"
#include "imglib/SvgReader.h"

namespace {

constexpr unsigned kMinColours = 2;
constexpr unsigned kMaxColours = 256;
constexpr int kDitherOption = 1;

// `none` carries the return type, so one return statement can record the code and yield a typed
// null.
template <typename Result> Result fail(int code, Result none)
{
    imglib::setLastError(code);
    return none;
}

// `path` hints at the format by its suffix (the content decides).
int readPicture(imglib::PictureFile& file, const char* path, imglib::PixelSize box, imglib::DibPtr& out)
{
    imglib::PictureSource source(file, path);
    imglib::RowSink sink(box);
    // The sink is finished only after a decode without error, so a failed one never yields a
    // block.
    if (const int error = imglib::decodePicture(source, sink); error != kImgLibNoError)
        return error;
    return sink.finish(out);
}

// The decoders below are C and C++ libraries; nothing they throw may cross
// this C-style interface.
template <typename Work> int guarded(Work work)
{
    try {
        // std::bad_alloc derives from std::exception, so its handler has to come first; otherwise
        // a lack of memory would be reported as an unsupported picture.
        return work();
    } catch (const std::bad_alloc&) {
        return kImgLibOutOfMemory;
    } catch (const std::exception&) {
        return kImgLibUnsupported;
    }
}

// biClrUsed 0 means true colour, not an empty table, hence the lower bound. A 16-entry table
// qualifies for 256 colours but not for 2.
bool alreadyQualifies(const PackedDib* dib, unsigned colours)
{
    return dib->header.biClrUsed >= 1 && dib->header.biClrUsed <= colours;
}

PackedDib* readOpened(imglib::PictureFile& file, const char* path, imglib::PixelSize box)
{
    imglib::DibPtr dib;
    if (const int error = guarded([&] { return readPicture(file, path, box, dib); }); error != kImgLibNoError)
        return fail(error, static_cast<PackedDib*>(nullptr));
    // Ownership passes to the caller here; until then `dib` holds the block.
    return dib.release();
}

PackedDib* read(const char* path, imglib::PixelSize box)
{
    if (path == nullptr || *path == '\0')
        return fail(kImgLibBadArgument, static_cast<PackedDib*>(nullptr));
    imglib::PictureFile file;
    if (const int error = file.open(path); error != kImgLibNoError)
        return fail(error, static_cast<PackedDib*>(nullptr));
    return readOpened(file, path, box);
}

} // namespace

PackedDib* ReadFileIntoDIB(const char* path)
{
    // The empty box has sides of 0, which asks for the whole picture.
    return read(path, {});
}

PackedDib* ReadFileIntoFittedDIB(const char* path, std::int32_t boxWidth, std::int32_t boxHeight)
{
    return read(path, { boxWidth, boxHeight });
}

PackedDib* ReadDescriptorIntoFittedDIB(
    int fd, const char* nameHint, std::int32_t boxWidth, std::int32_t boxHeight)
{
    imglib::PictureFile file;
    if (const int error = file.adopt(fd); error != kImgLibNoError)
        return fail(error, static_cast<PackedDib*>(nullptr));
    // A missing hint is no error, unlike a missing path: the descriptor already gives the content.
    return readOpened(file, nameHint != nullptr ? nameHint : "", { boxWidth, boxHeight });
}

bool ImgLibRecognises(const char* path)
{
    if (path == nullptr || *path == '\0')
        return false;
    // The 0 and 1 returned here are answers, not error codes. An exception becomes 3 or 7, so
    // comparing with 1 turns it into false as well, and this function records no last error.
    return guarded([&] {
        imglib::PictureFile file;
        if (file.open(path) != kImgLibNoError)
            return 0;
        imglib::PictureSource source(file, path);
        return imglib::recognisesPicture(source) ? 1 : 0;
    }) == 1;
}

void SetImgLibScreenSize(std::int32_t width, std::int32_t height)
{
    imglib::setScreenSize(width, height);
}

void SetImgLibDisplayProfile(const std::uint8_t* icc, std::size_t size)
{
    // A null `icc` gives an empty profile whatever `size` says, so no range is built from a null
    // pointer.
    imglib::setDisplayProfile(
        icc == nullptr ? std::vector<std::uint8_t> {} : std::vector<std::uint8_t>(icc, icc + size));
}

void SetImgLibColourManagement(int on)
{
    imglib::setColourManagement(on != 0);
}

void SetImgLibSmoothReduction(int on)
{
    imglib::setSmoothReduction(on != 0);
}

PackedDib* ReduceDIB(PackedDib* dib, unsigned colours, int option)
{
    // The pool is asked before anything reads the header, since a foreign pointer may not lead to
    // one.
    if (!imglib::BlockPool::instance().isBlock(dib) || colours < kMinColours || colours > kMaxColours)
        return fail(kImgLibBadArgument, static_cast<PackedDib*>(nullptr));
    // The result can be the argument itself, so a caller must compare the two before freeing both.
    if (alreadyQualifies(dib, colours))
        return dib;
    return ReduceWellFormedDIB(dib, colours, option);
}

PackedDib* ReduceWellFormedDIB(const PackedDib* dib, unsigned colours, int option)
{
    // The pool does not know such a block, so only null and the colour count can be checked; the
    // layout is the caller's promise.
    if (dib == nullptr || colours < kMinColours || colours > kMaxColours)
        return fail(kImgLibBadArgument, static_cast<PackedDib*>(nullptr));
    imglib::DibPtr reduced;
    const bool dither = option == kDitherOption;
    if (const int error = guarded([&] { return imglib::reduceColours(dib, colours, dither, reduced); });
        error != kImgLibNoError)
        return fail(error, static_cast<PackedDib*>(nullptr));
    return reduced.release();
}

platform::Palette* CreateDIBPalette(const PackedDib* dib)
{
    if (!imglib::BlockPool::instance().isBlock(dib))
        return fail(kImgLibBadArgument, static_cast<platform::Palette*>(nullptr));
    return CreateWellFormedDIBPalette(dib);
}

platform::Palette* CreateWellFormedDIBPalette(const PackedDib* dib)
{
    if (dib == nullptr || dib->header.biClrUsed == 0)
        return fail(kImgLibBadArgument, static_cast<platform::Palette*>(nullptr));
    auto* palette = new (std::nothrow) platform::Palette;
    if (palette == nullptr)
        return fail(kImgLibOutOfMemory, static_cast<platform::Palette*>(nullptr));
    const RgbQuad* table = dibColourTable(dib);
    palette->entries.reserve(dib->header.biClrUsed);
    // Entries are packed as 0x00RRGGBB and rgbReserved is dropped: red 255, green 128, blue 0
    // gives 0xFF8000.
    for (std::uint32_t i = 0; i < dib->header.biClrUsed; ++i)
        palette->entries.push_back(
            std::uint32_t(table[i].rgbRed) << 16 | std::uint32_t(table[i].rgbGreen) << 8 | table[i].rgbBlue);
    return palette;
}

void DIBFree(PackedDib* dib)
{
    if (dib == nullptr)
        return;
    // Checked before the release, so a block already freed or made elsewhere is refused and not
    // handed to the pool.
    if (!imglib::BlockPool::instance().isBlock(dib)) {
        imglib::setLastError(kImgLibBadArgument);
        return;
    }
    imglib::BlockPool::instance().release(dib);
}

int GetLastImgLibError()
{
    return imglib::lastError();
}
