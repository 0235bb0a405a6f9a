#pragma once

#include <cstddef>
#include <cstdint>

#include "imglib/DibBlock.h"

namespace imglib {

// True when the bytes start like a JPEG (the start-of-image marker).
bool looksLikeJpeg(const std::uint8_t* data, std::size_t size);

// readJpeg's answer for a file whose header libjpeg-turbo's TurboJPEG API
// cannot take (unusual sampling factors, say); the caller may try another
// reader. Never reported to ImgLib's callers.
inline constexpr int kJpegHeaderRefused = -1;

// Decodes the JPEG in [data, data + size) straight into the rows of a new
// 32-bit block, turned upright by its EXIF orientation. Decoder warnings (a
// truncated or slightly damaged file) are accepted and the decoded part is
// kept; a fatal error gives kImgLibUnsupported. Returns an error code or
// kJpegHeaderRefused.
int readJpeg(const std::uint8_t* data, std::size_t size, DibPtr& out);

} // namespace imglib
