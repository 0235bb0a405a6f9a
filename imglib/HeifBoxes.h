#pragma once

#include <cstddef>
#include <cstdint>

// Reading the box structure of HEIF files (ISO base media file format) from
// bytes in memory. Nothing here allocates; every read stays within the range
// it is given.
namespace imglib::heifbox {

// Reads big-endian fields from a byte range; every read past its end fails
// and leaves the cursor failed (further reads give 0).
class Cursor {
public:
    Cursor(const std::uint8_t* at, std::size_t left)
        : at_(at)
        , left_(left)
    { }
    std::uint64_t read(std::size_t bytes);
    void skip(std::size_t bytes);
    bool ok() const { return ok_; }
    bool atEnd() const { return left_ == 0; }
    const std::uint8_t* at() const { return at_; }
    std::size_t left() const { return left_; }

private:
    void fail() { ok_ = false, left_ = 0; }
    const std::uint8_t* at_;
    std::size_t left_;
    bool ok_ = true;
};

struct Box {
    std::uint32_t type = 0;
    Cursor body { nullptr, 0 };
};

constexpr std::uint32_t fourCc(const char (&name)[5])
{
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16
        | std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint8_t(name[3]);
}

// The next box in `range`, its body a cursor of its own; false at the end or
// on a malformed header.
bool nextBox(Cursor& range, Box& box);

// The first box of `type` among the boxes of `range`.
bool findBox(Cursor range, std::uint32_t type, Box& box);

// Version of a full box, after which its fields follow.
unsigned fullBoxVersion(Cursor& body);

struct Extent {
    unsigned method = 0; // 0: offset in the file, 1: offset in the 'idat' box
    std::uint64_t offset = 0;
    std::uint64_t length = 0; // 0: to the end of the file or 'idat'
};

// Where the first extent of item `id` lies, from the body of the
// item-location box ('iloc').
bool locate(Cursor iloc, std::uint32_t id, Extent& out);

// The bytes of an extent: in the file ([data, data + size)) or in the body of
// the 'idat' box; an empty cursor when they lie outside it.
Cursor extentBytes(const std::uint8_t* data, std::size_t size, Cursor idat, const Extent& extent);

} // namespace imglib::heifbox
