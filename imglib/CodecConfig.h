#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// What a HEIF item's video codec will decode, read from the codec's own
// configuration rather than from the sizes the file's boxes claim: the
// decoder allocates by these, whatever the boxes say.
namespace imglib {

struct CodedPicture {
    std::uint32_t width = 0; // luma samples the decoder allocates a row of
    std::uint32_t height = 0; // rows
    unsigned samplesPerFourPixels = 6; // all planes: 4 monochrome, 6 4:2:0, 8 4:2:2, 12 4:4:4
    unsigned bitDepth = 8; // of the deepest plane
};

// From the body of an HEVC configuration box ('hvcC'): the first sequence
// parameter set it carries, its pic_width/height_in_luma_samples (the picture
// before its conformance window is cut, as the decoder holds it). Nothing
// when the box holds no sequence parameter set or one that cannot be read.
std::optional<CodedPicture> hevcCodedPicture(const std::uint8_t* hvcC, std::size_t size);

// From the body of an AV1 configuration box ('av1C') and the item's coded
// data: the largest frame size of the first sequence header, which bounds
// every frame the decoder makes. The header is looked for among the box's
// configuration units, then at the start of the item's data, where an
// encoder that leaves the box without it puts it. Nothing when neither holds
// a sequence header that can be read.
std::optional<CodedPicture> av1CodedPicture(
    const std::uint8_t* av1C, std::size_t size, const std::uint8_t* item, std::size_t itemSize);

} // namespace imglib
