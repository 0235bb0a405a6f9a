/*
 * Walks length-prefixed boxes and turns an item id into the bytes it points at. A Cursor carries
 * its position and any failure from read to read, so callers can take several fields and test ok()
 * once afterwards. nextBox hands out a cursor over one body and moves the outer range past it;
 * locate yields an Extent, which extentBytes cuts out of the file or 'idat'.
 */
#include "imglib/HeifBoxes.h"

namespace imglib::heifbox {

namespace {

constexpr std::size_t kFullBoxFields = 4;
constexpr std::size_t kLargestField = 8;

} // namespace

std::uint64_t Cursor::read(std::size_t bytes)
{
    // The result holds eight bytes at most. fail() also empties the cursor, so later reads of a
    // field fail here too.
    if (bytes > left_ || bytes > kLargestField) {
        fail();
        return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value = value << 8 | at_[i];
    at_ += bytes, left_ -= bytes;
    return value;
}

void Cursor::skip(std::size_t bytes)
{
    if (bytes > left_)
        fail();
    else
        at_ += bytes, left_ -= bytes;
}

bool nextBox(Cursor& range, Box& box)
{
    if (range.atEnd())
        return false;
    std::uint64_t size = range.read(4);
    box.type = std::uint32_t(range.read(4));
    std::size_t header = 8;
    // Size 1 means a 64-bit size follows the type. Size 0 means the box fills the range: with 92
    // bytes left after the 8-byte header, 100.
    if (size == 1)
        size = range.read(8), header = 16;
    else if (size == 0)
        size = range.left() + header;
    // The header test must precede the subtraction, which would wrap for a size such as 4.
    if (!range.ok() || size < header || size - header > range.left())
        return false;
    box.body = Cursor(range.at(), std::size_t(size - header));
    range.skip(std::size_t(size - header));
    return true;
}

bool findBox(Cursor range, std::uint32_t type, Box& box)
{
    while (nextBox(range, box))
        if (box.type == type)
            return true;
    return false;
}

unsigned fullBoxVersion(Cursor& body)
{
    const auto version = unsigned(body.read(1));
    body.skip(kFullBoxFields - 1);
    return version;
}

bool locate(Cursor body, std::uint32_t id, Extent& out)
{
    const unsigned version = fullBoxVersion(body);
    const auto sizes = unsigned(body.read(2));
    // Each width is a nibble: 0x4480 gives 4-byte offsets, 4-byte lengths and 8-byte bases. A
    // width of 0 reads as the value 0; one above 8 fails the cursor.
    const std::size_t offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 15, baseSize = (sizes >> 4) & 15;
    const std::size_t indexSize = version >= 1 ? sizes & 15 : 0;
    const std::uint64_t items = body.read(version < 2 ? 2 : 4);
    for (std::uint64_t i = 0; i < items && body.ok(); ++i) {
        const std::uint64_t item = body.read(version < 2 ? 2 : 4);
        const unsigned method = version >= 1 ? unsigned(body.read(2) & 15) : 0;
        body.skip(2); // data reference index
        const std::uint64_t base = body.read(baseSize);
        const std::uint64_t extents = body.read(2);
        for (std::uint64_t e = 0; e < extents && body.ok(); ++e) {
            body.skip(indexSize);
            const std::uint64_t offset = body.read(offsetSize), length = body.read(lengthSize);
            if (item == id && e == 0 && body.ok()) {
                out = { method, base + offset, length };
                return true;
            }
        }
    }
    return false;
}

Cursor extentBytes(const std::uint8_t* data, std::size_t size, Cursor idat, const Extent& extent)
{
    const Cursor whole = extent.method == 0 ? Cursor(data, size) : idat;
    if (extent.method > 1 || extent.offset > whole.left())
        return Cursor(nullptr, 0);
    const std::uint64_t room = whole.left() - extent.offset;
    // At offset 100 of 1,000 bytes the room is 900, and a length of 0 or 5,000 becomes 900.
    const std::uint64_t length = extent.length == 0 || extent.length > room ? room : extent.length;
    return Cursor(whole.at() + extent.offset, std::size_t(length));
}

} // namespace imglib::heifbox
