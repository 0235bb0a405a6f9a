// What ReadFileIntoDIB accepts as a picture file: only regular files, read at
// once or refused at once, and headers that claim more than the limits.

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "DibTestSupport.h"
#include "PictureFixtures.h"
#include "tests/support/Unprivileged.h"

namespace {

using namespace imglib_test;
namespace fs = std::filesystem;

int codeFor(const char* path)
{
    const imglib::DibPtr dib(ReadFileIntoDIB(path));
    return dib ? kImgLibNoError : GetLastImgLibError();
}

// Each of these would block a naive reader (a FIFO without a writer, a
// device without an end) or is no file at all: all answer at once.
TEST(FileAccess, AnythingButARegularFileIsABadArgument)
{
    ScratchDir dir;
    const fs::path fifo = dir.path() / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(dir.path() / "loop-b.png", dir.path() / "loop-a.png");
    fs::create_symlink(dir.path() / "loop-a.png", dir.path() / "loop-b.png");
    fs::create_symlink(dir.path() / "nowhere.png", dir.path() / "dangling.png");
    fs::create_directory(dir.path() / "folder.png");
    const fs::path cases[] = {
        fifo,
        dir.path() / "loop-a.png",
        dir.path() / "dangling.png",
        dir.path() / "folder.png",
        dir.path() / "missing.png",
        "/dev/zero",
        "/dev/null",
    };
    for (const fs::path& path : cases)
        EXPECT_EQ(codeFor(path.c_str()), kImgLibBadArgument) << path;
    EXPECT_EQ(codeFor(nullptr), kImgLibBadArgument);
    EXPECT_EQ(codeFor(""), kImgLibBadArgument);
}

// Permission bits do not bind root, so the read is made as an unprivileged
// account; the folder stays open to it, only the file is shut.
TEST(FileAccess, AnUnreadableFileIsABadArgument)
{
    ScratchDir dir;
    const fs::path file = dir.write("locked.png", encodePng(quadrants(8, 8)));
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(file, fs::perms::none);
    runUnprivileged([&] { EXPECT_EQ(codeFor(file.c_str()), kImgLibBadArgument); });
}

TEST(FileAccess, EmptyAndForeignFilesAreUnsupported)
{
    ScratchDir dir;
    const Bytes png = encodePng(quadrants(8, 8));
    const std::pair<const char*, Bytes> cases[] = {
        { "empty.png", {} },
        { "text.png", { 'h', 'e', 'l', 'l', 'o' } },
        { "icon.ico", { 0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0 } },
        { "header-only.png", Bytes(png.begin(), png.begin() + 33) },
        // Found by fuzzing: Qt's GIF reader, chosen by the suffix alone, took
        // these bytes for an 11,352 x 11,564 picture and spent seconds on it.
        { "not-a.gif",
            { 0xd7, 0xfa, 0x2c, 0x11, 0x2b, 0x00, 0x00, 0x2c, 0x60, 0x40, 0x00, 0x00, 0x2c, 0x2c, 0x2c, 0x2c,
                0x2c, 0x2d, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x2c, 0x2c,
                0x2c, 0x2c, 0x2c } },
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(codeFor(dir.write(name, bytes).c_str()), kImgLibUnsupported) << name;
}

TEST(FileAccess, TheContentDecidesTheFormatNotTheName)
{
    ScratchDir dir;
    const QImage picture = quadrants(16, 16);
    const fs::path links[] = {
        dir.write("really-a-png.jpg", encodePng(picture)),
        dir.write("really-a-jpeg.png", encodeJpeg(picture)),
        dir.write("no-suffix", encodePng(picture)),
    };
    fs::create_symlink(links[0], dir.path() / "link.png");
    for (const fs::path& path : { links[0], links[1], links[2], dir.path() / "link.png" }) {
        const imglib::DibPtr dib = readDib(path);
        ASSERT_TRUE(dib) << path;
        EXPECT_EQ(dib->header.biWidth, 16) << path;
    }
}

Bytes withPngChunkType(Bytes png, const char* type)
{
    std::copy(type, type + 4, png.begin() + 12);
    return png;
}

struct ClaimCase {
    const char* name;
    Bytes bytes;
    int code;
};

// The limits hold whatever the header claims: checked before the decoder
// allocates, so a few bytes can never ask for gigabytes.
TEST(PictureLimits, HeadersClaimingTooMuchAreOutOfMemory)
{
    ScratchDir dir;
    const ClaimCase cases[] = {
        { "wide.png", pngClaiming(65536, 1), kImgLibOutOfMemory },
        { "tall.png", pngClaiming(1, 65536), kImgLibOutOfMemory },
        { "budget.png", pngClaiming(20000, 20000), kImgLibOutOfMemory },
        { "wide.bmp", bmpClaiming(65536, 1), kImgLibOutOfMemory },
        { "budget.bmp", bmpClaiming(30000, 30000), kImgLibOutOfMemory },
        { "top-down.bmp", bmpClaiming(30000, -30000), kImgLibOutOfMemory },
        { "zero.png", pngClaiming(0, 10), kImgLibUnsupported },
        { "huge.png", pngClaiming(0x7FFFFFFF, 0x7FFFFFFF), kImgLibOutOfMemory },
    };
    for (const ClaimCase& claim : cases)
        EXPECT_EQ(codeFor(dir.write(claim.name, claim.bytes).c_str()), claim.code) << claim.name;
}

Bytes textStartingWith(const char* start)
{
    const std::string text = std::string(start) + " -- a readme that happens to start like a picture.\n";
    return Bytes(text.begin(), text.end());
}

Bytes bmpWithField(std::size_t at, std::uint8_t value)
{
    Bytes bmp = bmpClaiming(16, 16);
    bmp.at(at) = value;
    return bmp;
}

// Bytes that start like a picture but that no decoder would take are no
// picture at all, however large the size they seem to claim: the answer is
// "unsupported", never "out of memory".
TEST(PictureLimits, HeadersNoDecoderAcceptsAreUnsupported)
{
    ScratchDir dir;
    const Bytes png = encodePng(quadrants(8, 8));
    const Bytes gif = gifWithFrame(8, 8, 0, 0, 8, 8);
    const std::pair<const char*, Bytes> cases[] = {
        { "readme.bmp", textStartingWith("BMW owners") },
        { "short.bmp", { 'B', 'M', 0x10, 0, 0, 0, 0, 0 } },
        { "no-planes.bmp", bmpWithField(26, 0) },
        { "odd-bit-count.bmp", bmpWithField(28, 7) },
        { "huge-info.bmp", bmpWithField(15, 0x10) },
        { "readme.gif", textStartingWith("GIF89a") },
        { "short.gif", { 'G', 'I', 'F', '8', '7', 'a', 0xFF, 0xFF } },
        { "no-frame.gif", Bytes(gif.begin(), gif.begin() + 19) },
        { "readme.png", Bytes(png.begin(), png.begin() + 8) },
        { "not-a-header.png", withPngChunkType(png, "tEXt") },
        { "readme.jpg", textStartingWith("\xFF\xD8") },
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(codeFor(dir.write(name, bytes).c_str()), kImgLibUnsupported) << name;
}

// A GIF's canvas is what Qt's reader allocates: the logical screen, or, where
// a side of it is 0 or not believable, the first frame's extent.
TEST(PictureLimits, AGifIsCheckedAtTheCanvasItsReaderMakes)
{
    ScratchDir dir;
    const ClaimCase cases[] = {
        { "no-height.gif", gifWithFrame(30000, 0, 0, 0, 30000, 20000), kImgLibOutOfMemory },
        { "no-screen.gif", gifWithFrame(0, 0, 20000, 20000, 2000, 2000), kImgLibOutOfMemory },
        { "vast-screen.gif", gifWithFrame(60000, 60000, 0, 0, 10, 10), kImgLibOutOfMemory },
        { "frame-beyond.gif", gifWithFrame(40, 30, 0, 0, 60000, 60000), kImgLibNoError },
        { "no-size.gif", gifWithFrame(0, 0, 0, 0, 0, 0), kImgLibUnsupported },
    };
    for (const ClaimCase& claim : cases)
        EXPECT_EQ(codeFor(dir.write(claim.name, claim.bytes).c_str()), claim.code) << claim.name;
    const imglib::DibPtr clipped
        = readDib(dir.write("frame-beyond.gif", gifWithFrame(40, 30, 0, 0, 60000, 60000)));
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->header.biWidth, 40);
    EXPECT_EQ(clipped->header.biHeight, 30);
}

TEST(PictureLimits, AFileLargerThanTheLimitIsRefusedUnread)
{
    ScratchDir dir;
    const fs::path file = dir.write("vast.bmp", bmpClaiming(100, 100));
    // Sparse: the size costs no disk space, and a read of it would take long.
    fs::resize_file(file, kImgLibMaxFileBytes + 1);
    EXPECT_EQ(codeFor(file.c_str()), kImgLibOutOfMemory);
}

TEST(PictureLimits, TheLargestDimensionStillDecodes)
{
    ScratchDir dir;
    const imglib::DibPtr dib = readDib(dir.write("strip.png", encodePng(quadrants(65535, 2))));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->header.biWidth, 65535);
    EXPECT_EQ(dib->header.biHeight, 2);
}

TEST(LastError, IsKeptPerThreadAndLeftAloneBySuccess)
{
    ScratchDir dir;
    const fs::path good = dir.write("good.png", encodePng(quadrants(4, 4)));
    EXPECT_EQ(codeFor(dir.write("bad.png", { 1, 2, 3 }).c_str()), kImgLibUnsupported);
    ASSERT_TRUE(readDib(good));
    EXPECT_EQ(GetLastImgLibError(), kImgLibUnsupported);
    int otherThread = -1;
    std::thread([&] {
        otherThread = GetLastImgLibError();
        DIBFree(ReadFileIntoDIB(nullptr));
    }).join();
    EXPECT_EQ(otherThread, kImgLibNoError);
    EXPECT_EQ(GetLastImgLibError(), kImgLibUnsupported);
}

} // namespace
