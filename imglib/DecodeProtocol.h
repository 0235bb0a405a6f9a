#pragma once

#include <cstddef>
#include <cstdint>

#include "imglib/ImgLib.h"

// What the program and its decoder helper (lumaro-decoder) say to each other
// over a SOCK_SEQPACKET socket pair, one message per request and per reply.
//
// Request: a DecodeRequest and, as the message's one SCM_RIGHTS descriptor,
// the picture file open for reading. The helper reads that descriptor only.
// Settings: a DecodeSettings, sent before the first request a helper gets
// and whenever they change, with the screen's ICC profile in a memfd as its
// descriptor when there is one; no reply.
// Reply: a DecodeReply. With code kImgLibNoError it carries one descriptor, a
// memfd sealed against growing and shrinking that holds the decoded block in
// the PackedDib layout, `bytes` bytes from byte `offset` on; with any other
// code it carries none and the code is the library's reason.
// Return: a DecodeReturn, sent once the program has unmapped a block: the
// helper may write the next picture into that memfd, so that pictures in a
// row reuse pages instead of paying for fresh ones. No reply.
//
// The helper is not trusted: the parent checks everything it reads of a
// reply (readDecodeReply) before the block is used.
namespace imglib {

inline constexpr std::uint32_t kDecodeRequestMagic = 0x4c4d5251; // "QRML" in memory
inline constexpr std::uint32_t kDecodeReplyMagic = 0x4c4d5250;
inline constexpr std::uint32_t kDecodeSettingsMagic = 0x4c4d5253;
inline constexpr std::uint32_t kDecodeReturnMagic = 0x4c4d5254;
// The largest screen profile handed over (real ones are a few KiB).
inline constexpr std::uint64_t kMaxProfileBytes = std::uint64_t(16) << 20;
inline constexpr std::size_t kNameHintBytes = 32;

struct DecodeRequest {
    std::uint32_t magic = kDecodeRequestMagic;
    // The box the picture is fitted to, in device pixels, as
    // ReadFileIntoFittedDIB takes it (0 x 0: the whole picture), and the
    // screen drawings are fitted to, as SetImgLibScreenSize takes it.
    std::int32_t boxWidth = 0;
    std::int32_t boxHeight = 0;
    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;
    // The file name's suffix ("x.tga"), NUL-terminated: a format hint as the
    // path's suffix is to ReadFileIntoDIB.
    char nameHint[kNameHintBytes] = {};
};

struct DecodeSettings {
    std::uint32_t magic = kDecodeSettingsMagic;
    std::uint32_t colourManagement = 1; // as SetImgLibColourManagement
    std::uint64_t profileBytes = 0; // of the screen's profile in the memfd; 0: sRGB
};

struct DecodeReply {
    std::uint32_t magic = kDecodeReplyMagic;
    std::int32_t code = kImgLibNoError;
    std::uint64_t bytes = 0; // of the block in the memfd
    std::uint32_t offset = 0; // where the block starts in the memfd, in bytes
    std::uint32_t loan = 0; // the helper's name for the memfd, for DecodeReturn
};

struct DecodeReturn {
    std::uint32_t magic = kDecodeReturnMagic;
    std::uint32_t loan = 0; // as the reply named the memfd
    // 1 when the program holds no other block of this helper: the helper then
    // releases the memory it keeps for the next picture, as the program's
    // own library does at the end of a show.
    std::uint32_t lastHeld = 0;
};

// Sends one message of `size` bytes, with `fd` as its descriptor when it is
// not negative. False when the socket does not take the whole message.
bool sendMessage(int socket, const void* data, std::size_t size, int fd);

// Receives one message into `data`. Returns the bytes received (0 at the end
// of the stream, -1 on an error or a message longer than `size`). At most one
// descriptor is kept: `fd` is it, or -1; any others are closed. The caller
// owns `fd`.
long receiveMessage(int socket, void* data, std::size_t size, int& fd);

// The block of a reply. A 32-bit block stays in the helper's memfd, mapped
// copy-on-write from `mapping` (`mappedBytes`); the page holding its header
// is this process's own copy, so the geometry that was checked is the
// geometry read. Its rows are the helper's to change: they are pixels, and
// no value of a pixel can take a reader outside the block. An 8-bit block is
// copied into a block of this process's library (`mapping` null), as an
// index that changed after its check could reach outside the colour table.
// Either way the memfd is handed back with DecodeReturn naming `loan` once
// the block no longer maps it (at once for a copy).
struct ReplyBlock {
    PackedDib* dib = nullptr;
    void* mapping = nullptr;
    std::size_t mappedBytes = 0;
    std::uint32_t loan = 0;
};

// Reads a reply as the parent must: `message` and `size` are what arrived,
// `fd` its descriptor or -1 (borrowed; the caller closes it). Returns
// kImgLibNoError with `out` filled in, or the code the picture gets: the
// helper's own code when it is one of the library's failure codes, and
// kImgLibUnsupported for anything malformed (a short or unknown message, a
// missing, unsealed or short memfd, a block whose layout the viewer could not
// rely on).
int readDecodeReply(const void* message, std::size_t size, int fd, ReplyBlock& out);

// Releases the block of a reply: unmaps it, or frees the copy.
void releaseReplyBlock(ReplyBlock& block);

// True when `bytes` bytes at `block` are a whole PackedDib as the library
// makes them: a 40-byte header, width and height 1 to kImgLibMaxDimension, a
// 32-bit block without a colour table or an 8-bit block with 1 to 256 entries
// and every index below their count, and nothing before or after the rows.
bool isWellFormedBlock(const std::uint8_t* block, std::size_t bytes);

} // namespace imglib
