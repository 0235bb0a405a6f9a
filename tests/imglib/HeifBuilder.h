#pragma once

#include <cstdint>

#include "CodecFixtures.h"

// HEIC and AVIF files put together box by box around the coded stream of a
// small picture libheif encoded, so that the sizes the boxes claim and the
// size the stream codes can be made to disagree.
namespace imglib_test {

// One picture's codec configuration ('hvcC' or 'av1C' body) and its coded
// units.
struct CodedStill {
    Bytes config;
    Bytes units;
    HeifCodec codec = HeifCodec::hevc;
};

// The coded stream of a file from encodeHeif.
CodedStill codedStillOf(const Bytes& heif, HeifCodec codec);

// `config`, an 'hvcC' body, with its sequence parameter set coding width x height luma
// samples instead: the decoder allocates that size, though the picture's
// units code a small one.
Bytes withCodedSize(const Bytes& config, std::uint32_t width, std::uint32_t height);

// `still`, an HEVC picture, with every parameter set of `config` (video,
// sequence and picture, in the box's order) sent again in its own data,
// ahead of its picture, as an encoder that repeats its headers writes them:
// the decoder takes those, whatever the configuration box holds. The whole
// group is sent because libde265 may drop the picture parameter set when a
// sequence parameter set arrives again: a stream repeating the sequence
// parameter set alone decodes or fails by what the heap held before.
CodedStill withParameterSetsInData(const CodedStill& still, const Bytes& config);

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

// A HEIF file of `still` as `layout` says.
Bytes heicFile(const CodedStill& still, const HeicLayout& layout);

// A HEIF file that lists `items` HEVC items and nothing else.
Bytes heifOfManyItems(std::uint32_t items);

} // namespace imglib_test
