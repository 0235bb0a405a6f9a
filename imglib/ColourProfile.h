#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imglib/ColourDescription.h"

namespace imglib {

// The largest embedded or display profile taken: 4 MiB, above any camera's,
// screen's or editor's; a longer one is ignored.
inline constexpr std::size_t kMaxProfileBytes = std::size_t(4) << 20;

// One colour profile of the colour engine (lcms2), owned; empty when none
// could be made. Move-only.
class ColourProfile {
public:
    ColourProfile() = default;

    // The profile a picture's description stands for, or an empty one when
    // the picture is to be shown as decoded: untagged and sRGB descriptions;
    // an ICC profile that is damaged, longer than kMaxProfileBytes, of
    // another colour space than `model` (a grey profile on a colour picture,
    // CMYK, Lab, ...) or of a class that describes no picture (device links,
    // abstract and named-colour profiles), or that lcms2 refuses to convert
    // from perceptually.
    static ColourProfile forPicture(const ColourDescription& description, ColourModel model);
    // A screen's RGB profile, to convert into; empty when the bytes are no
    // profile lcms2 can convert into perceptually.
    static ColourProfile forDisplay(const std::vector<std::uint8_t>& icc);
    // lcms2's own sRGB.
    static ColourProfile srgb();
    // Grey with sRGB's curve and white.
    static ColourProfile srgbGrey();

    explicit operator bool() const { return handle_ != nullptr; }
    // The lcms2 handle (cmsHPROFILE), valid while this object lives.
    void* get() const { return handle_.get(); }
    // Whether it is sRGB by another name: converting a grid of colours from
    // it to sRGB (relative colorimetric; a grey ramp to sRGB's grey for a
    // grey profile) moves no sample by more than one level. That catches sRGB profiles of every maker and
    // version, whatever their names and tables, and nothing that visibly differs from sRGB.
    bool isSrgb(ColourModel model) const;

private:
    struct Close {
        void operator()(void* profile) const;
    };
    explicit ColourProfile(void* handle)
        : handle_(handle)
    { }
    std::unique_ptr<void, Close> handle_;
};

} // namespace imglib
