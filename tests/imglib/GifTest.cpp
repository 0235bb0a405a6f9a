// GIF decoding: the first frame on its canvas, as Qt's reader shows it.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include <gif_lib.h>

#include "DibTestSupport.h"
#include "PictureFixtures.h"

namespace {

using namespace imglib_test;

// The frame lies at left, top on the screen and may reach past its edges. background and
// transparent index makeGif's four colours, so they run from 0 to 3. With localTable the colours
// go out with the frame and the file has no global table.
struct GifShape {
    const char* name;
    int screenWidth, screenHeight, background;
    int left, top, width, height;
    int transparent; // -1: none
    bool interlaced;
    bool localTable;
};

// UserData is the Bytes given to EGifOpen; giflib takes a returned count other than length as a
// failed write.
int writeBytes(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// A GIF of the shape made by giflib's encoder, its frame a scatter of a
// four-colour table's colours that compresses poorly (so that a long frame's
// data spans many sub-blocks).
Bytes makeGif(const GifShape& shape)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeBytes, &error);
    GifColorType colours[4] = { { 200, 30, 30 }, { 30, 200, 30 }, { 30, 30, 200 }, { 250, 250, 250 } };
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Set before the screen descriptor, because that call writes the file's signature.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(
        gif, shape.screenWidth, shape.screenHeight, 2, shape.background, shape.localTable ? nullptr : map);
    // Index 0 can be the transparent colour, so only a negative value means none. The extension
    // applies to the image after it and has to precede the image descriptor.
    if (shape.transparent >= 0) {
        GraphicsControlBlock control {};
        control.TransparentColor = shape.transparent;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    }
    EGifPutImageDesc(gif, shape.left, shape.top, shape.width, shape.height, shape.interlaced,
        shape.localTable ? map : nullptr);
    std::vector<int> order;
    // First row and step of each interlace pass. giflib does not reorder rows, so an interlaced
    // frame of 21 rows is fed as 0, 8, 16, then 4, 12, 20, then 2, 6, 10, 14, 18, then the odd
    // rows.
    const int passes[4][2] = { { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } };
    for (const auto& [first, step] : passes)
        for (int y = first; y < shape.height; y += shape.interlaced ? step : shape.height)
            order.push_back(y);
    if (!shape.interlaced)
        for (int y = 1; y < shape.height; ++y)
            order.push_back(y);
    std::vector<GifPixelType> line(std::size_t(shape.width));
    for (const int y : order) {
        // The remainder keeps the index inside the table: x = 2, y = 3 gives 14 + 39 + 2 = 55,
        // index 3.
        for (int x = 0; x < shape.width; ++x)
            line[std::size_t(x)] = GifPixelType((x * 7 + y * 13 + x * y / 3) % 4);
        EGifPutLine(gif, line.data(), shape.width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

QImage qtRead(const Bytes& gif)
{
    QByteArray data(reinterpret_cast<const char*>(gif.data()), qsizetype(gif.size()));
    // The buffer reads data in place, so data has to outlive it.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "gif").read();
}

// Compares the whole size but only the first `rows` rows. Qt's transparent pixels have alpha 0,
// premultiply to 0 and are expected as opaque black, 0xFF000000; opaque pixels stay as they are. A
// failed ASSERT leaves this helper only, not the calling test.
void expectAsQtShowsIt(const PackedDib* dib, const QImage& reference, const std::string& name, int rows)
{
    ASSERT_EQ(dib->header.biWidth, reference.width()) << name;
    ASSERT_EQ(dib->header.biHeight, reference.height()) << name;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < reference.width(); ++x)
            ASSERT_EQ(dibPixel(dib, x, y), qPremultiply(reference.pixel(x, y)) | 0xFF000000u)
                << name << " at " << x << "," << y;
}

const GifShape kShapes[] = {
    { "whole-screen", 12, 9, 0, 0, 0, 12, 9, -1, false, false },
    { "offset-on-background", 12, 9, 3, 3, 2, 5, 4, -1, false, false },
    { "offset-transparent", 12, 9, 3, 3, 2, 5, 4, 1, false, false },
    { "interlaced", 10, 21, 0, 0, 0, 10, 21, -1, true, false },
    { "local-table", 8, 8, 0, 1, 1, 6, 6, -1, false, true },
    { "beyond-the-screen", 8, 6, 0, 3, 2, 9, 9, -1, false, false },
    { "no-screen-height", 8, 0, 0, 0, 2, 8, 5, -1, false, false },
};

TEST(Gif, TheFirstFrameLandsOnItsCanvasAsQtShowsIt)
{
    ScratchDir dir;
    for (const GifShape& shape : kShapes) {
        const Bytes gif = makeGif(shape);
        const QImage reference = qtRead(gif);
        ASSERT_FALSE(reference.isNull()) << shape.name;
        const imglib::DibPtr dib = readDib(dir.write(std::string(shape.name) + ".gif", gif));
        ASSERT_TRUE(dib) << shape.name;
        EXPECT_EQ(dib->header.biBitCount, 32u) << shape.name;
        expectAsQtShowsIt(dib.get(), reference, shape.name, reference.height());
    }
}

TEST(Gif, AFrameWhoseDataEndsEarlyShowsItsDecodedRows)
{
    const Bytes whole = makeGif({ "cut", 64, 48, 0, 0, 0, 64, 48, -1, false, false });
    // Cut inside the frame's data, a little past half the file: giflib stops
    // at the last whole sub-block of data, well below the tenth row.
    const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * 3 / 5));
    ScratchDir dir;
    const imglib::DibPtr dib = readDib(dir.write("cut.gif", cut));
    ASSERT_TRUE(dib);
    // The reference is the uncut file. Width and height stand in the headers ahead of the cut, so
    // the full 64 x 48 is still expected, with 10 of the 48 rows compared.
    expectAsQtShowsIt(dib.get(), qtRead(whole), "cut", 10);
}

} // namespace
