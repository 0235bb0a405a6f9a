#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace imglib {

// One marker segment of a JPEG's header: its marker (the byte after 0xFF)
// and the bytes after its 2-byte length field, borrowed from the file's.
struct JpegSegment {
    std::uint8_t marker = 0;
    const std::uint8_t* payload = nullptr;
    std::size_t length = 0;
};

// Hands `visit` the segments that follow the start-of-image marker (the
// first two bytes, not checked) up to the first scan or the end of the
// image, in file order, while it returns true. Fill bytes and the markers
// that carry no length are passed over; the walk ends where a marker should
// stand and none does, and at a length that runs past `size`. Reads only
// within [jpeg, jpeg + size).
void forEachJpegSegment(
    const std::uint8_t* jpeg, std::size_t size, const std::function<bool(const JpegSegment&)>& visit);

} // namespace imglib
