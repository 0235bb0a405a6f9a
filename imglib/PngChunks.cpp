/*
 * Checks the chunks around a PNG's image data without decoding that data. pngChunksAfterDataSound
 * shows libspng a made-up file: the header of a one-pixel picture, the real chunks before the
 * data, a tiny data chunk, then the real chunks after it. PiecedInput joins these pieces into one
 * stream, reading the file's ranges as they are asked for. The file is read by position only, so
 * its read position stays where it was.
 */
#include "imglib/PngChunks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "imglib/ImgLib.h"

namespace imglib {

namespace {

// Text, profiles and other chunks libspng keeps while it decodes: a file may
// not make it hold more than this.
constexpr std::size_t kChunkCacheBytes = std::size_t(16) << 20;
constexpr std::uint8_t kSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
// The header chunk, which must come first: where the chunks after it start.
constexpr std::size_t kAfterHeader = 8 + 12 + 13;

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

void appendChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    // The length counts the data alone, while the CRC below covers the type and the data.
    appendBigEndian(out, std::uint32_t(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    appendBigEndian(out, std::uint32_t(crc32(0, out.data() + typeAt, uInt(out.size() - typeAt))));
}

// The signature and the header of a one-pixel picture of the file's kind.
std::vector<std::uint8_t> standInHead(const PngChunkPlaces& places)
{
    std::vector<std::uint8_t> out(std::begin(kSignature), std::end(kSignature));
    std::vector<std::uint8_t> header;
    appendBigEndian(header, 1);
    appendBigEndian(header, 1);
    // Bit depth and colour type come from the file, so that chunks whose validity depends on them
    // are judged as they would be in the real picture. The three zeros are compression, filter and
    // interlace method, the last meaning not interlaced.
    header.insert(header.end(), { places.bitDepth, places.colourType, 0, 0, 0 });
    appendChunk(out, "IHDR", header);
    return out;
}

// The data chunk of that one pixel: one row, unfiltered, black.
std::vector<std::uint8_t> standInData(const PngChunkPlaces& places)
{
    // One filter byte, 0 for none, and then the pixel: with pixelBytes of 4 the row is 5 zero
    // bytes.
    const std::vector<std::uint8_t> row(1 + places.pixelBytes, 0);
    // Goes in as the room available and comes back from compress as the length used, to which the
    // buffer is then cut.
    uLongf size = compressBound(uLong(row.size()));
    std::vector<std::uint8_t> compressed(size);
    if (compress(compressed.data(), &size, row.data(), uLong(row.size())) != Z_OK)
        return {};
    compressed.resize(size);
    std::vector<std::uint8_t> out;
    appendChunk(out, "IDAT", compressed);
    return out;
}

// libspng's input: pieces of memory and ranges of the file, one after
// another.
class PiecedInput {
public:
    explicit PiecedInput(const PictureFile& file)
        : file_(file)
    { }

    // Keeps only a pointer to the bytes: the vector must stay alive and unchanged until decoding
    // ends.
    void addBytes(const std::vector<std::uint8_t>& bytes)
    {
        pieces_.push_back({ bytes.data(), 0, bytes.size() });
    }
    void addFile(std::size_t from, std::size_t to)
    {
        // A range that ends at or before its start becomes an empty piece, which fill steps over.
        pieces_.push_back({ nullptr, from, to > from ? to - from : 0 });
    }

    // The callback libspng calls for input; `user` is the PiecedInput given to
    // spng_set_png_stream.
    static int read(spng_ctx*, void* user, void* dest, std::size_t length)
    {
        return static_cast<PiecedInput*>(user)->fill(static_cast<std::uint8_t*>(dest), length);
    }

private:
    struct Piece {
        const std::uint8_t* bytes; // null: the file's
        std::size_t fileOffset;
        std::size_t size;
    };

    // Fills the whole request or reports the end of input. A request may cross pieces: for 8 bytes
    // with 3 left in the current piece, it takes those 3, moves on and takes 5 from the next.
    int fill(std::uint8_t* dest, std::size_t length)
    {
        while (length > 0) {
            if (piece_ == pieces_.size())
                return SPNG_IO_EOF;
            const Piece& piece = pieces_[piece_];
            const std::size_t taken = std::min(length, piece.size - within_);
            if (piece.bytes != nullptr)
                std::memcpy(dest, piece.bytes + within_, taken);
            else if (file_.readAt(piece.fileOffset + within_, dest, taken) != taken)
                return SPNG_IO_EOF;
            within_ += taken;
            dest += taken;
            length -= taken;
            if (within_ == piece.size) {
                ++piece_;
                within_ = 0;
            }
        }
        return 0;
    }

    const PictureFile& file_;
    std::vector<Piece> pieces_;
    std::size_t piece_ = 0;
    std::size_t within_ = 0;
};

} // namespace

PngDecoder newPngDecoder()
{
    PngDecoder decoder(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32), spng_ctx_free);
    if (decoder) {
        // A wrong CRC in a critical chunk fails the decode; an ancillary chunk with one is dropped
        // and decoding goes on.
        spng_set_crc_action(decoder.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
        spng_set_chunk_limits(decoder.get(), kImgLibMaxFileBytes, kChunkCacheBytes);
    }
    return decoder;
}

bool pngChunksAfterDataSound(const PictureFile& file, const PngChunkPlaces& places)
{
    const std::vector<std::uint8_t> head = standInHead(places);
    const std::vector<std::uint8_t> data = standInData(places);
    const PngDecoder decoder = newPngDecoder();
    if (data.empty() || !decoder)
        return false;
    // Declared after head and data, whose bytes it borrows. The order of the four calls is the
    // order in which libspng sees the pieces.
    PiecedInput input(file);
    input.addBytes(head);
    input.addFile(kAfterHeader, places.firstData);
    input.addBytes(data);
    input.addFile(places.afterData, file.size());
    spng_ctx* png = decoder.get();
    std::size_t pixelBytes = 0;
    if (spng_set_png_stream(png, PiecedInput::read, &input) != 0
        || spng_decoded_image_size(png, SPNG_FMT_PNG, &pixelBytes) != 0)
        return false;
    std::vector<std::uint8_t> pixel(pixelBytes);
    // The image has to be decoded first to bring libspng past the data chunk; spng_decode_chunks
    // then reads the chunks behind it. An error in either makes the result false.
    return spng_decode_image(png, pixel.data(), pixel.size(), SPNG_FMT_PNG, 0) == 0
        && spng_decode_chunks(png) == 0;
}

} // namespace imglib
