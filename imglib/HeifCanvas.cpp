#include "imglib/HeifCanvas.h"

#include <cstring>

namespace imglib {

namespace {

// Reads big-endian fields from a byte range; every read past its end fails
// and leaves the cursor failed.
class Cursor {
public:
    Cursor(const std::uint8_t* at, std::size_t left)
        : at_(at)
        , left_(left)
    { }
    std::uint64_t read(std::size_t bytes)
    {
        if (bytes > left_ || bytes > 8) {
            fail();
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            value = value << 8 | at_[i];
        at_ += bytes, left_ -= bytes;
        return value;
    }
    void skip(std::size_t bytes)
    {
        if (bytes > left_)
            fail();
        else
            at_ += bytes, left_ -= bytes;
    }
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

constexpr std::uint32_t kMeta = fourCc("meta"), kPitm = fourCc("pitm"), kIinf = fourCc("iinf"),
                        kInfe = fourCc("infe"), kIloc = fourCc("iloc"), kIdat = fourCc("idat"),
                        kGrid = fourCc("grid"), kIovl = fourCc("iovl");
constexpr std::size_t kFullBoxFields = 4;

// The next box in `range`, its body a cursor of its own; false at the end or
// on a malformed header.
bool nextBox(Cursor& range, Box& box)
{
    if (range.atEnd())
        return false;
    std::uint64_t size = range.read(4);
    box.type = std::uint32_t(range.read(4));
    std::size_t header = 8;
    if (size == 1)
        size = range.read(8), header = 16;
    else if (size == 0)
        size = range.left() + header;
    if (!range.ok() || size < header || size - header > range.left())
        return false;
    box.body = Cursor(range.at(), std::size_t(size - header));
    range.skip(std::size_t(size - header));
    return true;
}

// Version of a full box, after which its fields follow.
unsigned fullBoxVersion(Cursor& body)
{
    const auto version = unsigned(body.read(1));
    body.skip(kFullBoxFields - 1);
    return version;
}

struct Extent {
    unsigned method = 0; // 0: offset in the file, 1: offset in the 'idat' box
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// Where the first extent of item `id` lies, from the item-location box.
bool locate(Cursor body, std::uint32_t id, Extent& out)
{
    const unsigned version = fullBoxVersion(body);
    const auto sizes = unsigned(body.read(2));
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

// The type of item `id`, from the item-information box.
std::uint32_t itemType(Cursor body, std::uint32_t id)
{
    const unsigned version = fullBoxVersion(body);
    body.skip(version == 0 ? 2 : 4); // entry count
    Box entry;
    while (nextBox(body, entry)) {
        if (entry.type != kInfe)
            continue;
        const unsigned infeVersion = fullBoxVersion(entry.body);
        if (infeVersion < 2)
            continue;
        const std::uint64_t item = entry.body.read(infeVersion == 2 ? 2 : 4);
        entry.body.skip(2); // protection index
        const auto type = std::uint32_t(entry.body.read(4));
        if (entry.body.ok() && item == id)
            return type;
    }
    return 0;
}

struct Meta {
    std::uint32_t primary = 0;
    std::uint32_t primaryType = 0;
    Extent extent;
    bool located = false;
    Cursor idat { nullptr, 0 };
};

bool readMeta(Cursor body, Meta& meta)
{
    fullBoxVersion(body);
    Cursor children = body;
    Box box;
    bool hasPrimary = false;
    while (nextBox(children, box))
        if (box.type == kPitm) {
            meta.primary = std::uint32_t(box.body.read(fullBoxVersion(box.body) == 0 ? 2 : 4));
            hasPrimary = box.body.ok();
        }
    if (!hasPrimary)
        return false;
    children = body;
    while (nextBox(children, box)) {
        if (box.type == kIinf)
            meta.primaryType = itemType(box.body, meta.primary);
        else if (box.type == kIloc)
            meta.located = locate(box.body, meta.primary, meta.extent);
        else if (box.type == kIdat)
            meta.idat = box.body;
    }
    return true;
}

// The descriptor's bytes: in the file or in the 'idat' box.
Cursor descriptor(const std::uint8_t* data, std::size_t size, const Meta& meta)
{
    const Cursor whole = meta.extent.method == 0 ? Cursor(data, size) : meta.idat;
    const std::uint64_t offset = meta.extent.offset;
    if (!meta.located || meta.extent.method > 1 || offset > whole.left())
        return Cursor(nullptr, 0);
    const std::uint64_t room = whole.left() - offset;
    const std::uint64_t length
        = meta.extent.length == 0 || meta.extent.length > room ? room : meta.extent.length;
    return Cursor(whole.at() + offset, std::size_t(length));
}

constexpr std::size_t kOverlayFillBytes = 8; // four 16-bit fill values
constexpr unsigned kLargeFieldsFlag = 1;

CanvasSize canvasOf(Cursor fields, bool overlay)
{
    fields.skip(1); // version
    const bool large = (fields.read(1) & kLargeFieldsFlag) != 0;
    fields.skip(overlay ? kOverlayFillBytes : 2); // overlay fill, or the grid's rows and columns
    const std::size_t bytes = large ? 4 : 2;
    const CanvasSize canvas { fields.read(bytes), fields.read(bytes) };
    return fields.ok() ? canvas : CanvasSize { 0, 0 };
}

} // namespace

std::optional<CanvasSize> heifCanvasSize(const std::uint8_t* data, std::size_t size)
{
    Cursor file(data, size);
    Box box;
    while (nextBox(file, box)) {
        if (box.type != kMeta)
            continue;
        Meta meta;
        if (!readMeta(box.body, meta) || (meta.primaryType != kGrid && meta.primaryType != kIovl))
            return std::nullopt;
        return canvasOf(descriptor(data, size, meta), meta.primaryType == kIovl);
    }
    return std::nullopt;
}

} // namespace imglib
