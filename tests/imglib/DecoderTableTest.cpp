// The decoder table as a whole: which files it takes for pictures, by their
// content alone.

#include <gtest/gtest.h>

#include <string>

#include "CodecFixtures.h"
#include "DibTestSupport.h"
#include "PictureFixtures.h"

namespace {

using namespace imglib_test;

// The bytes are the string's characters only, with no terminating NUL added.
Bytes text(const std::string& content)
{
    return Bytes(content.begin(), content.end());
}

// Nearly every name disagrees with its bytes or has no suffix: a JPEG is called photo.txt, and
// plain text is called notes.jpg. An answer drawn from the suffix would fail here.
TEST(DecoderTable, RecognisesPicturesByTheirContentAlone)
{
    const QImage picture = quadrants(16, 16);
    Bytes ppm = text("P6\n2 2\n255\n");
    // A binary PPM of 2 x 2 pixels at three bytes each needs 2 * 2 * 3 = 12 sample bytes after its
    // header.
    ppm.resize(ppm.size() + 12, 0x80);
    const struct {
        const char* name;
        Bytes bytes;
        bool recognised;
    } cases[] = {
        { "photo.txt", encodeJpeg(picture), true },
        { "picture.jpg", encodePng(picture), true },
        { "frame", gifWithFrame(4, 4, 0, 0, 4, 4), true },
        { "phone.jpeg", encodeHeif(picture, HeifCodec::hevc), true },
        { "new.png", encodeJxl(picture), true },
        { "drawing.dat", svgQuadrants(16, 16, "16", "16"), true },
        { "scan", bmpClaiming(4, 4), true },
        { "grey.bin", ppm, true },
        { "notes.jpg", text("a list of pictures\n"), false },
        { "page.svg", text("<html><body>not a drawing</body></html>"), false },
        { "empty.png", {}, false },
    };
    ScratchDir folder;
    for (const auto& c : cases)
        EXPECT_EQ(ImgLibRecognises(folder.write(c.name, c.bytes).c_str()), c.recognised) << c.name;
    // Paths with nothing to read must give a plain false: a folder, an absent file, an empty path
    // and null.
    EXPECT_FALSE(ImgLibRecognises(folder.path().c_str()));
    EXPECT_FALSE(ImgLibRecognises((folder.path() / "missing.jpg").c_str()));
    EXPECT_FALSE(ImgLibRecognises(""));
    EXPECT_FALSE(ImgLibRecognises(nullptr));
}

} // namespace
