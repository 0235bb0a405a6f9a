/*
 * Estimates what libheif will have to decode for a HEIF file, so that pictures over the limits are
 * refused before that work starts. readMeta parses the item tables into a Structure, itemsDecoded
 * follows references from the primary to the items it needs, and addItems sums pixels and bytes
 * over them, taking for each side the larger of the coded and claimed sizes. heifDecodeCost adds
 * the canvas from heifCanvasSize, and checkHeifDecodeCost compares the totals with the limits. The
 * Structure holds cursors into the caller's bytes, which must outlive it.
 */
#include "imglib/HeifCodedSize.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "imglib/CodecConfig.h"
#include "imglib/DibBlock.h"
#include "imglib/HeifBoxes.h"
#include "imglib/HeifCanvas.h"

namespace imglib {

namespace {

using heifbox::Box;
using heifbox::Cursor;
using heifbox::fourCc;

constexpr std::uint32_t kMeta = fourCc("meta"), kPitm = fourCc("pitm"), kIinf = fourCc("iinf"),
                        kInfe = fourCc("infe"), kIloc = fourCc("iloc"), kIdat = fourCc("idat"),
                        kIref = fourCc("iref"), kIprp = fourCc("iprp"), kIpco = fourCc("ipco"),
                        kIpma = fourCc("ipma"), kIspe = fourCc("ispe"), kHvcC = fourCc("hvcC"),
                        kAv1C = fourCc("av1C"), kHvc1 = fourCc("hvc1"), kAv01 = fourCc("av01"),
                        kGrid = fourCc("grid"), kIovl = fourCc("iovl"), kDimg = fourCc("dimg"),
                        kAuxl = fourCc("auxl");

// Items read at most: far more than the budget lets a picture be made of
// (see kDecoderSetUpPixels), so a file with more costs beyond any budget.
constexpr std::size_t kMaxItems = std::size_t(1) << 17;
// References and properties: a few for each item at most in any real file.
constexpr std::size_t kMaxReferences = 2 * kMaxItems;
constexpr std::size_t kMaxProperties = 2 * kMaxItems;
// A decoded item is held twice at its peak: the decoder's picture and
// libheif's copy of its planes.
constexpr std::uint64_t kCopiesOfAnItem = 2;
constexpr std::uint64_t kInterleavedBytesPerPixel = 4;
// libheif sets up a decoder afresh for every item, tile by tile: measured,
// a 64 x 64 tile costs about what a 256 x 256 one does and half of a
// 512 x 512 one, so each item counts as at least 512 x 512 pixels of work
// (a grid within the budget has at most 1,024 tiles of that size or less).
constexpr std::uint64_t kDecoderSetUpPixels = std::uint64_t(512) * 512;
constexpr unsigned kDeepestOneByteSample = 8;

struct Item {
    std::uint32_t type = 0;
    std::uint64_t claimedWidth = 0;
    std::uint64_t claimedHeight = 0;
    Box config; // 'hvcC' or 'av1C'; type 0 when the item has none
    bool tile = false; // derived into a grid or an overlay
};

struct Structure {
    std::uint32_t primary = 0;
    std::unordered_map<std::uint32_t, Item> items;
    std::unordered_multimap<std::uint32_t, std::uint32_t> derivedFrom; // 'dimg': item -> its inputs
    std::unordered_multimap<std::uint32_t, std::uint32_t> auxiliaries; // 'auxl': item -> its aux items
    Cursor iloc { nullptr, 0 };
    Cursor idat { nullptr, 0 };
    bool tooManyItems = false;
};

// Fills the item map from 'iinf'. A repeated id overwrites its earlier type. An entry cut short
// ends the read with false, while boxes of other kinds and entries below version 2, which carry no
// type, are passed over.
bool readItems(Cursor iinf, Structure& file)
{
    const unsigned version = heifbox::fullBoxVersion(iinf);
    iinf.skip(version == 0 ? 2 : 4); // entry count
    Box entry;
    while (heifbox::nextBox(iinf, entry)) {
        if (entry.type != kInfe)
            continue;
        const unsigned infeVersion = heifbox::fullBoxVersion(entry.body);
        if (infeVersion < 2)
            continue;
        const auto id = std::uint32_t(entry.body.read(infeVersion == 2 ? 2 : 4));
        entry.body.skip(2); // protection index
        const auto type = std::uint32_t(entry.body.read(4));
        if (!entry.body.ok())
            return false;
        // Tested before inserting, so the map never exceeds the cap. The flag lets heifDecodeCost
        // tell this refusal from a malformed file.
        if (file.items.size() >= kMaxItems) {
            file.tooManyItems = true;
            return false;
        }
        file.items[id].type = type;
    }
    return true;
}

// Both maps are keyed by the item that itemsDecoded starts from. A 'dimg' reference runs from the
// derived item to its inputs and is stored as it stands; an 'auxl' one runs from the auxiliary
// item to its master and is stored reversed.
bool readReferences(Cursor iref, Structure& file)
{
    const std::size_t idBytes = heifbox::fullBoxVersion(iref) == 0 ? 2 : 4;
    Box reference;
    while (heifbox::nextBox(iref, reference)) {
        const auto from = std::uint32_t(reference.body.read(idBytes));
        const std::uint64_t count = reference.body.read(2);
        for (std::uint64_t i = 0; i < count && reference.body.ok(); ++i) {
            const auto to = std::uint32_t(reference.body.read(idBytes));
            if (!reference.body.ok())
                break;
            if (file.derivedFrom.size() + file.auxiliaries.size() >= kMaxReferences)
                return false;
            if (reference.type == kDimg)
                file.derivedFrom.emplace(from, to);
            else if (reference.type == kAuxl)
                file.auxiliaries.emplace(to, from);
        }
    }
    return true;
}

// Later properties replace earlier ones, and an 'ispe' too short to read leaves the claimed size
// alone. 'hvcC' and 'av1C' share one slot, so codedPicture checks which type it finds there.
void takeProperty(const Box& property, Item& item)
{
    if (property.type == kIspe) {
        Cursor fields = property.body;
        heifbox::fullBoxVersion(fields);
        const std::uint64_t width = fields.read(4), height = fields.read(4);
        if (fields.ok())
            item.claimedWidth = width, item.claimedHeight = height;
    } else if (property.type == kHvcC || property.type == kAv1C) {
        item.config = property;
    }
}

// Associates the properties of 'ipco' with the items, as 'ipma' says.
bool readProperties(Cursor iprp, Structure& file)
{
    Box ipco;
    Box ipma;
    // Without these boxes the items keep no size or configuration, and codedPicture then turns
    // down an HEVC or AV1 item.
    if (!heifbox::findBox(iprp, kIpco, ipco) || !heifbox::findBox(iprp, kIpma, ipma))
        return true;
    std::vector<Box> properties;
    for (Box property; heifbox::nextBox(ipco.body, property);) {
        if (properties.size() >= kMaxProperties)
            return false;
        // Every child is kept, whatever its type, because 'ipma' refers to them by position.
        properties.push_back(property);
    }
    Cursor& body = ipma.body;
    const auto version = unsigned(body.read(1));
    const bool wideIndex = (body.read(3) & 1) != 0;
    const std::uint64_t entries = body.read(4);
    for (std::uint64_t e = 0; e < entries && body.ok(); ++e) {
        const auto id = std::uint32_t(body.read(version < 1 ? 2 : 4));
        const std::uint64_t associations = body.read(1);
        // Entries for unknown items are still read through, which keeps the cursor in step with
        // the next entry.
        const auto found = file.items.find(id);
        for (std::uint64_t a = 0; a < associations && body.ok(); ++a) {
            // The top bit is a flag, not part of the index: the one-byte value 0x83 gives 3, which
            // is properties[2]. Index 0 stands for no property.
            const std::uint64_t index = body.read(wideIndex ? 2 : 1) & (wideIndex ? 0x7fff : 0x7f);
            if (found != file.items.end() && index >= 1 && index <= properties.size())
                takeProperty(properties[index - 1], found->second);
        }
    }
    return true;
}

// Items are read in a first pass because readProperties attaches only to ids already in the map,
// and 'iprp' may precede 'iinf'. Fails when a table is refused, or when the primary id is missing
// or not among the items.
bool readMeta(Cursor meta, Structure& file)
{
    heifbox::fullBoxVersion(meta);
    Box box;
    bool hasPrimary = false;
    for (Cursor children = meta; heifbox::nextBox(children, box);) {
        if (box.type == kPitm) {
            file.primary = std::uint32_t(box.body.read(heifbox::fullBoxVersion(box.body) == 0 ? 2 : 4));
            hasPrimary = box.body.ok();
        } else if (box.type == kIinf && !readItems(box.body, file)) {
            return false;
        }
    }
    for (Cursor children = meta; heifbox::nextBox(children, box);) {
        if ((box.type == kIref && !readReferences(box.body, file))
            || (box.type == kIprp && !readProperties(box.body, file)))
            return false;
        if (box.type == kIloc)
            file.iloc = box.body;
        else if (box.type == kIdat)
            file.idat = box.body;
    }
    return hasPrimary && file.items.count(file.primary) == 1;
}

// The primary item and everything decoded with it, each once.
std::vector<std::uint32_t> itemsDecoded(Structure& file)
{
    // The list doubles as the work queue: items found are appended and visited in turn. 'seen'
    // keeps a reference cycle from looping and makes a tile used twice count once.
    std::vector<std::uint32_t> decoded { file.primary };
    std::unordered_map<std::uint32_t, bool> seen { { file.primary, true } };
    for (std::size_t next = 0; next < decoded.size(); ++next) {
        // Copied, not referenced: push_back may move the vector's storage.
        const std::uint32_t id = decoded[next];
        const auto add = [&](std::uint32_t other, bool tile) {
            const auto item = file.items.find(other);
            if (item == file.items.end() || !seen.emplace(other, true).second)
                return;
            // The first path to reach an item settles whether it counts as a tile.
            item->second.tile = tile;
            decoded.push_back(other);
        };
        for (auto [at, end] = file.derivedFrom.equal_range(id); at != end; ++at)
            add(at->second, true);
        for (auto [at, end] = file.auxiliaries.equal_range(id); at != end; ++at)
            add(at->second, false);
    }
    return decoded;
}

// The coded picture of an HEVC or AV1 item; for other items their claimed
// size with the deepest 8-bit 4:4:4 planes.
std::optional<CodedPicture> codedPicture(const std::uint8_t* data, std::size_t size, const Structure& file,
    std::uint32_t id, const Item& item, std::size_t& unitsLeft)
{
    const bool hevc = item.type == kHvc1, av1 = item.type == kAv01;
    if (!hevc && !av1) {
        CodedPicture claimed;
        claimed.samplesPerFourPixels = 12;
        return claimed;
    }
    if (item.config.type != (hevc ? kHvcC : kAv1C))
        return std::nullopt;
    heifbox::Extent extent;
    Cursor bytes(nullptr, 0);
    // When the item's data cannot be located, the codec's parser gets an empty range beside the
    // configuration box.
    if (heifbox::locate(file.iloc, id, extent))
        bytes = heifbox::extentBytes(data, size, file.idat, extent);
    const Cursor& config = item.config.body;
    return hevc ? hevcCodedPicture(config.at(), config.left(), bytes.at(), bytes.left(), unitsLeft)
                : av1CodedPicture(config.at(), config.left(), bytes.at(), bytes.left(), unitsLeft);
}

// Four pixels of 4:2:0 hold 6 samples, so a 4000 x 3000 picture at 10 bits takes 12,000,000 * 6 /
// 4 * 2 = 36,000,000 bytes.
std::uint64_t planeBytes(std::uint64_t width, std::uint64_t height, const CodedPicture& picture)
{
    const std::uint64_t sampleBytes = picture.bitDepth > kDeepestOneByteSample ? 2 : 1;
    return width * height * picture.samplesPerFourPixels / 4 * sampleBytes;
}

// Tiles are tallied apart because only a few are in flight at once, while the bytes of whole items
// are summed in full.
struct TileCost {
    std::uint64_t count = 0;
    std::uint64_t largestBytes = 0;
    CodedPicture deepest;
};

bool addItems(const std::uint8_t* data, std::size_t size, Structure& file, HeifDecodeCost& cost)
{
    TileCost tiles;
    // One allowance for the whole file: it is passed by reference from item to item, not renewed.
    std::size_t unitsLeft = kCodecUnitBudget;
    for (const std::uint32_t id : itemsDecoded(file)) {
        const Item& item = file.items[id];
        // A grid or overlay has no coded picture of its own; its inputs are costed here and the
        // canvas after the loop.
        if (item.type == kGrid || item.type == kIovl)
            continue;
        const std::optional<CodedPicture> picture = codedPicture(data, size, file, id, item, unitsLeft);
        if (!picture)
            return false;
        const std::uint64_t width = std::max<std::uint64_t>(picture->width, item.claimedWidth);
        const std::uint64_t height = std::max<std::uint64_t>(picture->height, item.claimedHeight);
        cost.widest = std::max(cost.widest, width);
        cost.tallest = std::max(cost.tallest, height);
        // A 64 x 64 tile has 4,096 pixels but counts as 262,144; a 1000 x 1000 item counts as its
        // own 1,000,000.
        cost.decodedPixels += std::max(width * height, kDecoderSetUpPixels);
        const std::uint64_t bytes = kCopiesOfAnItem * planeBytes(width, height, *picture);
        if (id == file.primary)
            cost.width = width, cost.height = height;
        if (item.tile) {
            ++tiles.count;
            tiles.largestBytes = std::max(tiles.largestBytes, bytes);
            tiles.deepest = picture->bitDepth >= tiles.deepest.bitDepth ? *picture : tiles.deepest;
        } else {
            cost.planeBytes += bytes;
        }
    }
    // With 48 tiles of 512 x 512 in 8-bit 4:2:0, each takes 2 * 393,216 bytes and four of them
    // count: 3,145,728.
    cost.planeBytes += std::min<std::uint64_t>(tiles.count, kHeifTilesInFlight) * tiles.largestBytes;
    if (tiles.count > 0)
        cost.planeBytes += planeBytes(cost.width, cost.height, tiles.deepest); // the canvas
    return true;
}

} // namespace

std::optional<HeifDecodeCost> heifDecodeCost(const std::uint8_t* data, std::size_t size)
{
    Box meta;
    Structure file;
    HeifDecodeCost cost;
    if (!heifbox::findBox(Cursor(data, size), kMeta, meta) || !readMeta(meta.body, file)) {
        if (!file.tooManyItems)
            return std::nullopt;
        // 2^17 items of 2^18 pixels make 2^35. The sides stay 0, so this figure alone makes
        // checkHeifDecodeCost refuse the file.
        cost.decodedPixels = kMaxItems * kDecoderSetUpPixels;
        return cost;
    }
    if (const auto canvas = heifCanvasSize(data, size)) {
        // A zero side here means a descriptor that gave no usable size, which the caller reports
        // as kImgLibUnsupported.
        if (canvas->width == 0 || canvas->height == 0)
            return std::nullopt;
        cost.width = canvas->width, cost.height = canvas->height;
    }
    if (!addItems(data, size, file, cost))
        return std::nullopt;
    if (cost.width == 0 || cost.height == 0) // derived in another way: as large as its inputs
        cost.width = cost.widest, cost.height = cost.tallest;
    return cost;
}

int checkHeifDecodeCost(const std::uint8_t* data, std::size_t size)
{
    const std::optional<HeifDecodeCost> cost = heifDecodeCost(data, size);
    if (!cost)
        return kImgLibUnsupported;
    const auto largest = std::uint64_t(kImgLibMaxDimension);
    // The sides are checked first: the byte product below would wrap in 64 bits for sides near
    // 2^32, which a descriptor or an 'ispe' can claim.
    if (cost->widest > largest || cost->tallest > largest || cost->width > largest || cost->height > largest)
        return kImgLibOutOfMemory;
    if (cost->decodedPixels > std::uint64_t(pixelBudget()))
        return kImgLibOutOfMemory;
    const std::uint64_t interleaved = cost->width * cost->height * kInterleavedBytesPerPixel;
    return checkPictureSize(
        std::int64_t(cost->width), std::int64_t(cost->height), interleaved + cost->planeBytes);
}

} // namespace imglib
