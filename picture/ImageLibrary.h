#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imglib/ImgLib.h"
#include "picture/DecodeWatch.h"
#include "platform/Palette.h"

// The picture library as the slide viewer calls it: the five ImgLib
// operations behind one interface, so tests can stand a spy in for the
// library. Each operation keeps the contract of its ImgLib namesake
// (imglib/ImgLib.h); deletePalette releases a palette from createDIBPalette.
class ImageLibrary {
public:
    virtual ~ImageLibrary() = default;
    virtual PackedDib* readFileIntoDIB(const char* path) = 0;
    // The picture as shown in a box of width x height device pixels, as
    // ReadFileIntoFittedDIB gives it; a stand-in may read it whole.
    virtual PackedDib* readFittedDIB(const char* path, int /*width*/, int /*height*/)
    {
        return readFileIntoDIB(path);
    }
    // readFittedDIB for a library that decodes elsewhere and can wait
    // through `watch` (null: as readFittedDIB). A decode the watch gives up
    // on fails with kDecodeStopped (the show is ending: no message) or
    // kImgLibUnsupported (over time).
    virtual PackedDib* readWatched(const char* path, int width, int height, DecodeWatch* /*watch*/)
    {
        return readFittedDIB(path, width, height);
    }
    virtual PackedDib* reduceDIB(PackedDib* dib, unsigned colours, int option) = 0;
    virtual platform::Palette* createDIBPalette(const PackedDib* dib) = 0;
    virtual void dibFree(PackedDib* dib) = 0;
    virtual int lastError() = 0;
    virtual void deletePalette(platform::Palette* palette) { delete palette; }
    // The size of the screen the pictures are shown on, in device pixels, as
    // SetImgLibScreenSize takes it; a stand-in may ignore it.
    virtual void setScreenSize(int /*width*/, int /*height*/) { }
    // That screen's colour profile (empty: sRGB), as SetImgLibDisplayProfile
    // takes it, and colour management on or off, as
    // SetImgLibColourManagement; a stand-in may ignore them.
    virtual void setDisplayProfile(const std::vector<std::uint8_t>& /*icc*/) { }
    virtual void setColourManagement(bool /*on*/) { }
    // Smooth reduction on or off, as SetImgLibSmoothReduction.
    virtual void setSmoothReduction(bool /*on*/) { }
};

// A decode abandoned because the show is ending: not one of the library's
// codes, so the viewer shows no message for it.
inline constexpr int kDecodeStopped = 100;

// The owning handles on this side of the library's C edge, for the viewer and
// its tests: a block released with the library's dibFree, a palette with its
// deletePalette. The library must outlive every handle it stands in.
struct DibDeleter {
    ImageLibrary* library = nullptr;
    void operator()(PackedDib* dib) const { library->dibFree(dib); }
};
using DibPtr = std::unique_ptr<PackedDib, DibDeleter>;

struct PaletteDeleter {
    ImageLibrary* library = nullptr;
    void operator()(platform::Palette* palette) const { library->deletePalette(palette); }
};
using PalettePtr = std::unique_ptr<platform::Palette, PaletteDeleter>;
