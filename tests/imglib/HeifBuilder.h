#pragma once

#include <cstdint>

#include "PictureFixtures.h"

// HEIC files put together box by box around the HEVC stream of a small
// picture libheif encoded, so that the sizes the boxes claim and the size the
// stream codes can be made to disagree.
namespace imglib_test {

// One picture's HEVC configuration ('hvcC' body) and its coded units.
struct HevcStill {
    Bytes config;
    Bytes units;
};

// The HEVC stream of a HEIC file from encodeHeif.
HevcStill hevcStillOf(const Bytes& heic);

// `config` with its sequence parameter set coding width x height luma
// samples instead: the decoder allocates that size, though the picture's
// units code a small one.
Bytes withCodedSize(const Bytes& config, std::uint32_t width, std::uint32_t height);

struct HeicLayout {
    std::uint32_t claimedWidth; // the coded item's (each tile's) 'ispe'
    std::uint32_t claimedHeight;
    // 0: the coded item is the primary picture. Otherwise the primary is a
    // grid of rows x columns tiles, each the coded item, on a canvas of
    // canvasWidth x canvasHeight.
    unsigned rows = 0;
    unsigned columns = 0;
    std::uint32_t canvasWidth = 0;
    std::uint32_t canvasHeight = 0;
};

// A HEIC file of `still` as `layout` says.
Bytes heicFile(const HevcStill& still, const HeicLayout& layout);

} // namespace imglib_test
