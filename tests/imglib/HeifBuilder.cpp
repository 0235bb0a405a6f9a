/*
 * Takes the codec configuration and coded units out of an encoded HEIF file, can rewrite the HEVC
 * headers, and wraps the result in a new file. codedStillOf supplies both parts; a configuration
 * from withCodedSize can replace the one in the CodedStill or go ahead of its picture through
 * withParameterSetsInData, and heicFile writes the boxes last. Both HEVC steps walk the same array
 * layout, while withSpsSize edits single bits between removing and restoring the escape bytes.
 * heifOfManyItems needs no coded picture. The functions share no state and return new bytes.
 */
#include "HeifBuilder.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "CodecBits.h"

namespace imglib_test {

namespace {

// Bytes above the eighth are written as zero, since shifting a 64-bit value by 64 or more is
// undefined; the 12-byte reserved field in heicFile relies on this. A value too large for `bytes`
// loses its high bytes.
void appendBigEndian(Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(i >= 8 ? 0 : std::uint8_t(value >> (8 * i)));
}

void appendType(Bytes& out, const char* type)
{
    out.insert(out.end(), type, type + 4);
}

Bytes box(const char* type, const Bytes& body)
{
    Bytes out;
    // The size counts the 8 bytes of size and type too, so a 4-byte body gives 12.
    appendBigEndian(out, 8 + body.size(), 4);
    appendType(out, type);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes fullBox(const char* type, unsigned version, std::uint32_t flags, const Bytes& body)
{
    Bytes fields;
    appendBigEndian(fields, version, 1);
    appendBigEndian(fields, flags, 3);
    fields.insert(fields.end(), body.begin(), body.end());
    return box(type, fields);
}

Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The body of the first box of `type` found anywhere in `file`.
Bytes bodyOf(const Bytes& file, const char* type)
{
    const auto found = std::search(file.begin(), file.end(), type, type + 4);
    if (found - file.begin() < 4)
        throw std::runtime_error(std::string("no ") + type + " box in the HEIF fixture");
    // The type follows a 4-byte size, so the box starts four bytes before the match. With the type
    // at 104 and a size of 27, the box starts at 100 and its body is bytes 108 to 126.
    const auto start = std::size_t(found - file.begin()) - 4;
    const std::size_t size = std::size_t(file[start]) << 24 | std::size_t(file[start + 1]) << 16
        | std::size_t(file[start + 2]) << 8 | file[start + 3];
    return Bytes(file.begin() + std::ptrdiff_t(start + 8), file.begin() + std::ptrdiff_t(start + size));
}

// Reads bits in order, the first one highest. It only refers to the vector, which has to outlive
// it, and at() throws when a read runs past the end.
struct BitCursor {
    const std::vector<bool>& bits;
    std::size_t at = 0;
    std::uint32_t read(unsigned count)
    {
        std::uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i)
            value = value << 1 | (bits.at(at++) ? 1 : 0);
        return value;
    }
    // Counts the zeros before the first 1, then reads as many bits again: 00101 has two zeros, so
    // the result is 3 + 1 = 4. A lone 1 gives 0.
    std::uint32_t readExpGolomb()
    {
        unsigned zeros = 0;
        while (!bits.at(at++))
            ++zeros;
        return (std::uint32_t(1) << zeros) - 1 + read(zeros);
    }
};

std::vector<bool> unescapedBits(const Bytes& unit)
{
    BitWriter out;
    int zeros = 0;
    for (const std::uint8_t byte : unit) {
        // A 3 after two zero bytes is an escape byte and not part of the fields: 00 00 03 01 is
        // read as 00 00 01. The count starts afresh after it.
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        out.put(byte, 8);
    }
    return out.bits;
}

// The sequence parameter set `payload` (after its 2-byte unit header) with
// the picture size replaced; the rest of its fields are kept bit for bit.
Bytes withSpsSize(const Bytes& payload, std::uint32_t width, std::uint32_t height)
{
    const std::vector<bool> bits = unescapedBits(payload);
    BitCursor in { bits };
    in.read(4);
    // With sub-layers, more fields would follow the general level and the fixed skip below would
    // end in the wrong place.
    if (in.read(3) != 0)
        throw std::runtime_error("the fixture's stream has sub-layers");
    // Only the cursor's move matters here; the 97 bits do not fit the returned value.
    in.read(1 + 96); // temporal nesting, general profile, tier and level
    in.readExpGolomb(); // parameter set id
    // Chroma format 3 is followed by one extra flag, which the others lack.
    if (in.readExpGolomb() == 3)
        in.read(1);
    const std::size_t sizeStart = in.at;
    in.readExpGolomb();
    in.readExpGolomb();
    const std::size_t sizeEnd = in.at;
    // Finds the end of the stop bit, the last 1 in the unit. The zeros after it padded the old
    // length; the new size codes may differ in length (64 takes 13 bits, 16384 takes 29), so the
    // padding is dropped and made again by alignToByte.
    std::size_t stopBit = bits.size();
    while (stopBit > sizeEnd && !bits[stopBit - 1])
        --stopBit;
    BitWriter out;
    out.bits.assign(bits.begin(), bits.begin() + std::ptrdiff_t(sizeStart));
    out.putExpGolomb(width);
    out.putExpGolomb(height);
    out.bits.insert(
        out.bits.end(), bits.begin() + std::ptrdiff_t(sizeEnd), bits.begin() + std::ptrdiff_t(stopBit));
    out.alignToByte();
    return withEmulationPrevention(packedBytes(out.bits));
}

// The last of the fixed bytes, at index 22, counts the arrays that follow. Each array has a type
// byte, a 2-byte unit count and its units, each behind a 2-byte length.
constexpr std::size_t kHvcCFixedBytes = 23;
constexpr std::size_t kLengthSizeField = 21;
constexpr unsigned kSpsType = 33;

} // namespace

// The whole 'mdat' body is taken as the picture's units, so the file should hold one coded picture
// and no other data there.
CodedStill codedStillOf(const Bytes& heif, HeifCodec codec)
{
    return { bodyOf(heif, codec == HeifCodec::hevc ? "hvcC" : "av1C"), bodyOf(heif, "mdat"), codec };
}

Bytes withCodedSize(const Bytes& config, std::uint32_t width, std::uint32_t height)
{
    // Copied without a bounds check, so `config` must have at least the fixed bytes.
    Bytes out(config.begin(), config.begin() + kHvcCFixedBytes);
    std::size_t at = kHvcCFixedBytes;
    for (unsigned arrays = config[kHvcCFixedBytes - 1]; arrays > 0; --arrays) {
        // The low six bits are the unit type; the bits above them are flags.
        const unsigned type = config.at(at) & 63;
        const unsigned units = unsigned(config.at(at + 1)) << 8 | config.at(at + 2);
        out.insert(out.end(), config.begin() + std::ptrdiff_t(at), config.begin() + std::ptrdiff_t(at + 3));
        at += 3;
        for (unsigned u = 0; u < units; ++u) {
            const std::size_t length = std::size_t(config.at(at)) << 8 | config.at(at + 1);
            Bytes unit(
                config.begin() + std::ptrdiff_t(at + 2), config.begin() + std::ptrdiff_t(at + 2 + length));
            at += 2 + length;
            if (type == kSpsType) {
                // The 2-byte unit header holds no size and is kept; only the payload behind it is
                // rebuilt.
                const Bytes payload(unit.begin() + 2, unit.end());
                const Bytes resized = withSpsSize(payload, width, height);
                unit.resize(2);
                unit.insert(unit.end(), resized.begin(), resized.end());
            }
            // Written after the resize, because the new parameter set may be longer or shorter
            // than the old one.
            appendBigEndian(out, unit.size(), 2);
            out.insert(out.end(), unit.begin(), unit.end());
        }
    }
    return out;
}

CodedStill withParameterSetsInData(const CodedStill& still, const Bytes& config)
{
    // The low two bits hold the length size less one, so 3 means 4 bytes. The units in `still`
    // already use the size its own configuration states, so `config` has to state the same.
    const int lengthBytes = int((config.at(kLengthSizeField) & 3) + 1);
    Bytes prefix;
    bool sequenceParameterSet = false;
    std::size_t at = kHvcCFixedBytes;
    for (unsigned arrays = config.at(kHvcCFixedBytes - 1); arrays > 0; --arrays) {
        sequenceParameterSet = sequenceParameterSet || (config.at(at) & 63) == kSpsType;
        const unsigned units = unsigned(config.at(at + 1)) << 8 | config.at(at + 2);
        at += 3;
        for (unsigned u = 0; u < units; ++u) {
            const std::size_t length = std::size_t(config.at(at)) << 8 | config.at(at + 1);
            // Lengths take 2 bytes in the configuration but lengthBytes in the data: 00 2A becomes
            // 00 00 00 2A when that is 4.
            appendBigEndian(prefix, length, lengthBytes);
            prefix.insert(prefix.end(), config.begin() + std::ptrdiff_t(at + 2),
                config.begin() + std::ptrdiff_t(at + 2 + length));
            at += 2 + length;
        }
    }
    if (!sequenceParameterSet)
        throw std::runtime_error("no sequence parameter set in the configuration");
    CodedStill sent = still;
    sent.units.insert(sent.units.begin(), prefix.begin(), prefix.end());
    return sent;
}

Bytes heicFile(const CodedStill& still, const HeicLayout& layout)
{
    const bool hevc = still.codec == HeifCodec::hevc;
    const bool grid = layout.rows > 0;
    const std::uint32_t tiles = grid ? layout.rows * layout.columns : 0;
    const std::uint32_t primary = 1;
    // The primary item is 1 and tiles follow it: a 2 x 3 grid uses items 2 to 7. IDs and counts
    // are written in 2 bytes, which limits a grid to 65534 tiles.
    const auto tileId = [&](std::uint32_t tile) { return grid ? primary + 1 + tile : primary; };
    Bytes gridDescriptor;
    if (grid) {
        appendBigEndian(gridDescriptor, 0, 1); // version
        appendBigEndian(gridDescriptor, 1, 1); // 32-bit sizes
        // Stored less one, so a byte covers 1 to 256 rows; columns must likewise be at least 1
        // when rows is.
        appendBigEndian(gridDescriptor, layout.rows - 1, 1);
        appendBigEndian(gridDescriptor, layout.columns - 1, 1);
        appendBigEndian(gridDescriptor, layout.canvasWidth, 4);
        appendBigEndian(gridDescriptor, layout.canvasHeight, 4);
    }
    const std::uint32_t coded = grid ? tiles : 1;

    Bytes infos;
    appendBigEndian(infos, grid ? 1 + tiles : 1, 2);
    const auto info = [&](std::uint32_t id, const char* type) {
        Bytes body;
        appendBigEndian(body, id, 2);
        appendBigEndian(body, 0, 2);
        appendType(body, type);
        body.push_back(0);
        infos = joined({ infos, fullBox("infe", 2, 0, body) });
    };
    if (grid)
        info(primary, "grid");
    for (std::uint32_t t = 0; t < coded; ++t)
        info(tileId(t), hevc ? "hvc1" : "av01");

    Bytes references;
    if (grid) {
        Bytes dimg;
        appendBigEndian(dimg, primary, 2);
        appendBigEndian(dimg, tiles, 2);
        // The order of these references places the tiles on the canvas, row by row.
        for (std::uint32_t t = 0; t < tiles; ++t)
            appendBigEndian(dimg, tileId(t), 2);
        references = fullBox("iref", 0, 0, box("dimg", dimg));
    }

    const auto ispe = [](std::uint32_t width, std::uint32_t height) {
        Bytes body;
        appendBigEndian(body, width, 4);
        appendBigEndian(body, height, 4);
        return fullBox("ispe", 0, 0, body);
    };
    // Properties: 1 the configuration, 2 each coded item's size, 3 the canvas's.
    const Bytes properties = box("ipco",
        joined({ box(hevc ? "hvcC" : "av1C", still.config), ispe(layout.claimedWidth, layout.claimedHeight),
            ispe(layout.canvasWidth, layout.canvasHeight) }));
    // Properties are named by their place in 'ipco', counted from 1, so these numbers must follow
    // any change of order there. 0x80 marks the configuration as essential to decoding. Without a
    // grid no item refers to property 3.
    Bytes associations;
    appendBigEndian(associations, grid ? 1 + tiles : 1, 4);
    if (grid) {
        appendBigEndian(associations, primary, 2);
        associations.push_back(1);
        associations.push_back(3);
    }
    for (std::uint32_t t = 0; t < coded; ++t) {
        appendBigEndian(associations, tileId(t), 2);
        associations.push_back(2);
        associations.push_back(0x80 | 1);
        associations.push_back(2);
    }

    Bytes handler;
    appendBigEndian(handler, 0, 4);
    appendType(handler, "pict");
    appendBigEndian(handler, 0, 12);
    handler.push_back(0);
    Bytes primaryItem;
    appendBigEndian(primaryItem, primary, 2);

    Bytes fileType;
    appendType(fileType, hevc ? "heic" : "avif");
    appendBigEndian(fileType, 0, 4); // minor version
    appendType(fileType, "mif1");
    appendType(fileType, hevc ? "heic" : "avif");
    fileType = box("ftyp", fileType);
    // The item locations depend on where the data starts, which depends on
    // the size of the metadata: lay it out once with placeholder offsets.
    const auto metaWith = [&](std::uint64_t dataStart) {
        Bytes locations;
        locations.push_back(0x44); // 4-byte offsets and lengths
        locations.push_back(0x00); // no base offset
        appendBigEndian(locations, grid ? 1 + tiles : 1, 2);
        const auto locate = [&](std::uint32_t id, std::uint64_t offset, std::uint64_t length) {
            appendBigEndian(locations, id, 2);
            appendBigEndian(locations, 0, 2); // this file
            appendBigEndian(locations, 1, 2); // one extent
            appendBigEndian(locations, offset, 4);
            appendBigEndian(locations, length, 4);
        };
        if (grid)
            locate(primary, dataStart, gridDescriptor.size());
        // All tiles point at the same extent, so the coded picture is stored once however large
        // the grid is.
        for (std::uint32_t t = 0; t < coded; ++t)
            locate(tileId(t), dataStart + gridDescriptor.size(), still.units.size());
        return fullBox("meta", 0, 0,
            joined({ fullBox("hdlr", 0, 0, handler), fullBox("pitm", 0, 0, primaryItem),
                fullBox("iinf", 0, 0, infos), references,
                box("iprp", joined({ properties, fullBox("ipma", 0, 0, associations) })),
                fullBox("iloc", 0, 0, locations) }));
    };
    // Offsets take 4 bytes whatever their value, so the trial layout has the final size. The 8 is
    // the 'mdat' header: a 24-byte 'ftyp' and 300 bytes of metadata put the data at 332, and a
    // grid's tiles 12 bytes later, behind its descriptor.
    const std::uint64_t dataStart = fileType.size() + metaWith(0).size() + 8;
    return joined({ fileType, metaWith(dataStart), box("mdat", joined({ gridDescriptor, still.units })) });
}

Bytes heifOfManyItems(std::uint32_t items)
{
    Bytes infos;
    appendBigEndian(infos, 0, 4); // version 1: a 32-bit count
    appendBigEndian(infos, items, 4);
    for (std::uint32_t id = 1; id <= items; ++id) {
        Bytes body;
        appendBigEndian(body, id, 4);
        appendBigEndian(body, 0, 2);
        appendType(body, "hvc1");
        body.push_back(0);
        const Bytes entry = fullBox("infe", 3, 0, body);
        // Appended in place, because joined would copy the whole growing list for each item.
        infos.insert(infos.end(), entry.begin(), entry.end());
    }
    // The first four bytes are the version and flags, which is why 'iinf' is wrapped with box
    // below and not fullBox.
    infos[0] = 1;
    Bytes primary;
    appendBigEndian(primary, 1, 2);
    Bytes fileType;
    appendType(fileType, "heic");
    appendBigEndian(fileType, 0, 4);
    appendType(fileType, "mif1");
    appendType(fileType, "heic");
    return joined({ box("ftyp", fileType),
        fullBox("meta", 0, 0, joined({ fullBox("pitm", 0, 0, primary), box("iinf", infos) })) });
}

} // namespace imglib_test
