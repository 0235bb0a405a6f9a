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

// The units the codec configurations and the data of a file's items may be
// read through, all items together: a bound on the reading's time whatever
// the file, far above the few units each item of a real file has.
inline constexpr std::size_t kCodecUnitBudget = std::size_t(1) << 20;

// From the body of an HEVC configuration box ('hvcC') and the item's coded
// data: the largest pic_width/height_in_luma_samples (the picture before its
// conformance window is cut, as the decoder holds it) of every sequence
// parameter set in either, for the decoder reads the item's own after the
// box's. Nothing when neither holds one, when one cannot be read, or when
// the units read would spend `unitsLeft` (each unit read takes one).
std::optional<CodedPicture> hevcCodedPicture(const std::uint8_t* hvcC, std::size_t size,
    const std::uint8_t* item, std::size_t itemSize, std::size_t& unitsLeft);

// From the body of an AV1 configuration box ('av1C') and the item's coded
// data: the largest frame size of every sequence header in either (the
// box's configuration units, which an encoder may leave out, and the
// item's own), which bounds every frame the decoder makes. Nothing as for
// HEVC.
std::optional<CodedPicture> av1CodedPicture(const std::uint8_t* av1C, std::size_t size,
    const std::uint8_t* item, std::size_t itemSize, std::size_t& unitsLeft);

} // namespace imglib
