#pragma once

#include <cstdint>

#include "imglib/ImgLib.h"

// The decoder helper's life: lumaro starts it with one end of a socket pair
// as descriptor 3 and sends it pictures to decode (imglib/DecodeProtocol.h).
namespace decoder {

// What to decode: the picture open on fd (borrowed), its name's suffix as a
// format hint, and the box it is shown in, in device pixels (0 x 0: none).
struct DecodeJob {
    int fd = -1;
    const char* nameHint = "";
    std::int32_t boxWidth = 0;
    std::int32_t boxHeight = 0;
};

// Decodes a job: a new library block, or null with the library's code in
// `code`.
using DecodeFunction = PackedDib* (*)(const DecodeJob& job, int& code);

// The library's own decode, fitted to the box.
PackedDib* decodeWithLibrary(const DecodeJob& job, int& code);

// Checks that it was started by the program, prepares what the decoders load
// from outside (Qt's offscreen platform, fonts, image plug-ins), enters the
// sandbox and answers requests until the program closes the socket. Returns
// the process's exit status: 0 after the last request, 2 when not started by
// the program, 3 when the sandbox cannot be entered, 4 on a broken request.
int runHelper(int argc, char** argv, DecodeFunction decode);

} // namespace decoder
