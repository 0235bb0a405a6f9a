/*
 * Finds the size of the canvas a derived primary picture is drawn on, using the first 'meta' box:
 * the primary id, its item type and location, then the descriptor bytes there. readMeta gathers
 * the first three into a Meta, and canvasOf reads the size from the descriptor. A descriptor that
 * cannot be located travels as an empty cursor and ends as a 0 x 0 canvas, whereas std::nullopt
 * means that no grid or overlay was found as the primary.
 */
#include "imglib/HeifCanvas.h"

#include "imglib/HeifBoxes.h"

namespace imglib {

namespace {

using heifbox::Box;
using heifbox::Cursor;
using heifbox::Extent;
using heifbox::fourCc;
using heifbox::fullBoxVersion;
using heifbox::nextBox;

constexpr std::uint32_t kMeta = fourCc("meta"), kPitm = fourCc("pitm"), kIinf = fourCc("iinf"),
                        kInfe = fourCc("infe"), kIloc = fourCc("iloc"), kIdat = fourCc("idat"),
                        kGrid = fourCc("grid"), kIovl = fourCc("iovl");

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
        // Entries below version 2 have no four-character type to read; version 2 has 16-bit ids,
        // later ones 32-bit.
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

// Goes over the same children twice: 'iinf' and 'iloc' are searched by the primary id, and 'pitm'
// may come after them. Returns false when no primary id could be read.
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
            meta.located = heifbox::locate(box.body, meta.primary, meta.extent);
        else if (box.type == kIdat)
            meta.idat = box.body;
    }
    return true;
}

// The descriptor's bytes: in the file or in the 'idat' box.
Cursor descriptor(const std::uint8_t* data, std::size_t size, const Meta& meta)
{
    if (!meta.located)
        return Cursor(nullptr, 0);
    return heifbox::extentBytes(data, size, meta.idat, meta.extent);
}

constexpr std::size_t kOverlayFillBytes = 8; // four 16-bit fill values
constexpr unsigned kLargeFieldsFlag = 1;

// A grid with 16-bit fields takes 8 bytes: one each for version, flags, rows and columns, then two
// each for width and height. With 32-bit fields it takes 12.
CanvasSize canvasOf(Cursor fields, bool overlay)
{
    fields.skip(1); // version
    const bool large = (fields.read(1) & kLargeFieldsFlag) != 0;
    fields.skip(overlay ? kOverlayFillBytes : 2); // overlay fill, or the grid's rows and columns
    const std::size_t bytes = large ? 4 : 2;
    // Braces evaluate left to right, so the width is read before the height.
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
