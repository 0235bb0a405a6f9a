/*
 * Checks the slide-show file format from both sides: telling lists from distribution files and
 * reading headers and picture lines, then producing a distribution file's bytes. The reading tests
 * put small files in a temporary folder and run the format functions on them. The writing tests
 * send a LineReader's lines through the copying code into a sink in memory and compare the result
 * with kHeaderBytes plus the expected pictures. Some tests close the circle by saving generated
 * bytes and reading them back, so a change to the written form has to suit the readers too.
 */
#include "show/SlideShowFormat.h"

#include <gtest/gtest.h>

#include <string>

#include "show/ShowOptionSources.h"
#include "tests/support/TempFolder.h"

using namespace showformat;
using platform::LineReader;

namespace {

struct ClassifyCase {
    const char* name;
    std::string file;
    FileKind kind;
    int headerReads; // reads up to and including the section line (distribution files)
};

class Classification : public testing::TestWithParam<ClassifyCase> { };

TEST_P(Classification, FindsTheFirstPictureSectionLine)
{
    TempFolder folder;
    const std::string path = folder.write("show.dst", GetParam().file);
    // The file is examined twice, by classify and by the search itself, and both must agree on
    // whether there is a picture section.
    EXPECT_EQ(classify(path), GetParam().kind);
    LineReader reader = LineReader::open(path);
    const SectionSearch search = findPictureSection(reader);
    EXPECT_EQ(search.found, GetParam().kind == FileKind::Distribution);
    // A list has no section line to count up to, so the 0 in its case is a filler that is not
    // compared.
    if (search.found) {
        EXPECT_EQ(search.linesRead, GetParam().headerReads);
    }
}

// In "Written" the section line is the seventh read, since the empty line before it counts as
// well. In "SectionSplitByReadLimit" a read ends after 259 bytes: 255 x's and "[Ima", leaving
// "geFiles]" to the next one. The section text may stand anywhere in a read, but its letter case
// must match.
INSTANTIATE_TEST_SUITE_P(Cases, Classification,
    testing::Values(ClassifyCase { "PlainList", "a.bmp\nb.bmp\n", FileKind::List, 0 },
        ClassifyCase { "Written",
            "[Settings]\nname=x\ndelay=5\nloop=1\ndisplay name=0\n\n[ImageFiles]\na.bmp\n",
            FileKind::Distribution, 7 },
        ClassifyCase {
            "LowerCaseSectionIsAList", "[Settings]\nname=x\n[imageFiles]\na.bmp\n", FileKind::List, 0 },
        ClassifyCase {
            "TextBeforeSection", "[Settings]\nxx [ImageFiles]\na.bmp\n", FileKind::Distribution, 2 },
        ClassifyCase {
            "BlanksAndCrAfterSection", "[Settings]\n[ImageFiles]  \r\na.bmp\n", FileKind::Distribution, 2 },
        ClassifyCase { "SectionLastWithoutLf", "[Settings]\n[ImageFiles]", FileKind::Distribution, 2 },
        ClassifyCase {
            "SectionInsideAList", "a.bmp\nb.bmp\n[ImageFiles]\nc.bmp\n", FileKind::Distribution, 3 },
        ClassifyCase { "FirstOfTwoSectionLines", "[ImageFiles]\n[ImageFiles]\n", FileKind::Distribution, 1 },
        // The text split across two reads of a long line is in neither read.
        ClassifyCase {
            "SectionSplitByReadLimit", std::string(255, 'x') + "[ImageFiles]\n", FileKind::List, 0 },
        ClassifyCase { "EmptyFile", "", FileKind::List, 0 }),
    [](const testing::TestParamInfo<ClassifyCase>& info) { return std::string(info.param.name); });

// GoogleTest registers the parameterised cases as "Cases/Classification", so plain tests can use
// the same suite name without sharing their fixture.
TEST(Classification, UnopenableFileIsUnreadable)
{
    TempFolder folder;
    EXPECT_EQ(classify(folder.file("missing.dst")), FileKind::Unreadable);
    // A folder has to be told apart from an empty file, which counts as a list.
    EXPECT_EQ(classify(folder.path().string()), FileKind::Unreadable);
}

TEST(Classification, NextReadIsTheFirstPictureLine)
{
    TempFolder folder;
    LineReader reader = LineReader::open(folder.write("s.dst", "[Settings]\n[ImageFiles]\r\nfirst.bmp\r\n"));
    // Called for its effect on the reader, which is left just behind the section line. Code that
    // goes on to read pictures depends on that position.
    findPictureSection(reader);
    LineText line;
    ASSERT_TRUE(reader.readLine(line));
    // The CR before the LF is gone but the LF stays, so a line's length still counts its LF.
    EXPECT_EQ(line.str(), "first.bmp\n");
}

struct HeaderCase {
    const char* name;
    std::string file;
    std::string distributor;
    // Filled in the order delay, loop, display name.
    ShowSettings settings;
};

class Header : public testing::TestWithParam<HeaderCase> { };

TEST_P(Header, ReadsNameAndSettingsWithTheirDefaults)
{
    TempFolder folder;
    folder.write("show.dst", GetParam().file);
    // Given a relative name, the header is still read from the current directory.
    CurrentDirectory here(folder.path());
    EXPECT_EQ(readDistributorName("show.dst").str(), GetParam().distributor);
    const ShowSettings settings = readHeaderSettings("show.dst");
    EXPECT_EQ(settings.delay, GetParam().settings.delay);
    EXPECT_EQ(settings.loop, GetParam().settings.loop);
    EXPECT_EQ(settings.displayName, GetParam().settings.displayName);
}

// A missing or empty number reads as 5, even for the two switches, and a missing name as "bam".
// Section and key names match in any letter case, unlike the picture-section line. The first of
// two equal keys wins (3, not 9), and a [Settings] section is found even behind the pictures.
// Values are not clamped here: a delay of 5000 comes back as it is.
INSTANTIATE_TEST_SUITE_P(Cases, Header,
    testing::Values(
        HeaderCase { "Full", "[Settings]\nname=Ann\ndelay=12\nloop=0\ndisplay name=1\n\n[ImageFiles]\n",
            "Ann", { 12, 0, 1 } },
        HeaderCase { "AllMissing", "[Settings]\n[ImageFiles]\na.bmp\n", "bam", { 5, 5, 5 } },
        HeaderCase { "EmptyValuesReadAsMissing",
            "[Settings]\nname=Ann\ndelay=\nloop=\ndisplay name=  \n\n[ImageFiles]\n", "Ann", { 5, 5, 5 } },
        HeaderCase { "NoSettingsSection", "[ImageFiles]\na.bmp\n", "bam", { 5, 5, 5 } },
        HeaderCase { "OtherLetterCase", "[settings]\nNAME=Ann\nDelay=7\n[ImageFiles]\n", "Ann", { 7, 5, 5 } },
        HeaderCase { "FirstOfTwoKeys", "[Settings]\ndelay=3\ndelay=9\n[ImageFiles]\n", "bam", { 3, 5, 5 } },
        HeaderCase { "HeaderAfterPictureSection", "[ImageFiles]\na.bmp\n[Settings]\nname=Late\ndelay=8\n",
            "Late", { 8, 5, 5 } },
        HeaderCase {
            "DelayOutOfRangeKept", "[Settings]\ndelay=5000\n[ImageFiles]\n", "bam", { 5000, 5, 5 } }),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(HeaderPath, IsAbsolute)
{
    TempFolder folder;
    CurrentDirectory here(folder.path());
    // The expected path is built on current_path() because the system may report the folder with
    // symbolic links resolved, and so differently from folder.path().
    EXPECT_EQ(headerPath("show.dst"), (std::filesystem::current_path() / "show.dst").string());
    EXPECT_EQ(headerPath("/abs/show.dst"), "/abs/show.dst");
}

// The count includes the LF. One byte is thus an empty line, and "a.b\n" with its 4 bytes is still
// too short, while 5 bytes are enough for a picture. Zero bytes is an error, not a blank line.
TEST(PictureLine, KindByBytesAsRead)
{
    struct Case {
        std::size_t bytes;
        PictureLineKind kind;
    };
    for (const Case& c : { Case { 0, PictureLineKind::Error }, Case { 1, PictureLineKind::Blank },
             Case { 2, PictureLineKind::Error }, Case { 4, PictureLineKind::Error },
             Case { 5, PictureLineKind::Picture }, Case { 259, PictureLineKind::Picture } })
        EXPECT_EQ(pictureLineKind(c.bytes), c.kind) << c.bytes;
}

// Blanks and a CR are legal in file names here, so only a single closing LF may go.
TEST(PictureLine, PathLosesOneLfAndNothingElse)
{
    EXPECT_EQ(picturePath("a.bmp\n"), "a.bmp");
    EXPECT_EQ(picturePath("a.bmp"), "a.bmp");
    EXPECT_EQ(picturePath(" a.bmp \r\n"), " a.bmp \r");
    EXPECT_EQ(picturePath("a.bmp\n\n"), "a.bmp\n");
}

TEST(PictureLine, BareFileNameAfterEitherSeparator)
{
    EXPECT_EQ(bareFileName("C:\\old\\pics\\a.jpg"), "a.jpg");
    EXPECT_EQ(bareFileName("/old/pics/a.jpg"), "a.jpg");
    EXPECT_EQ(bareFileName("C:\\old/pics\\a.jpg"), "a.jpg");
    EXPECT_EQ(bareFileName("a.jpg"), "a.jpg");
    EXPECT_EQ(bareFileName("pics/"), "");
}

// The path is tried as written first, which is why "./here.jpg" keeps its "./". Only when that
// fails is the bare name tried, and it is also the path reported when nothing is found. The
// trailing blank in "a.jpg " is part of the name, so the existing a.jpg does not match.
TEST(PictureLine, FallsBackToTheBareNameInTheCurrentDirectory)
{
    TempFolder folder;
    folder.write("a.jpg", "picture");
    folder.write("here.jpg", "picture");
    CurrentDirectory here(folder.path());
    struct Case {
        const char* line;
        bool found;
        const char* path;
    };
    for (const Case& c : { Case { "C:\\old\\pics\\a.jpg", true, "a.jpg" },
             Case { "/old/pics/a.jpg", true, "a.jpg" }, Case { "here.jpg", true, "here.jpg" },
             Case { "./here.jpg", true, "./here.jpg" }, Case { "/old/pics/gone.jpg", false, "gone.jpg" },
             Case { "gone.jpg", false, "gone.jpg" }, Case { "a.jpg ", false, "a.jpg " } }) {
        const PictureResolution resolution = resolvePicturePath(c.line);
        EXPECT_EQ(resolution.found, c.found) << c.line;
        EXPECT_EQ(resolution.path, c.path) << c.line;
    }
}

// Existence alone is not enough for a match: the bare name leads to a folder here, and that must
// count as not found.
TEST(PictureLine, AFolderNamedLikeAPictureDoesNotOpen)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.path() / "a.jpg");
    CurrentDirectory here(folder.path());
    EXPECT_FALSE(resolvePicturePath("/elsewhere/a.jpg").found);
}

// A sink that keeps what it is given, failing once a budget of bytes is spent.
class MemorySink : public ByteSink {
public:
    // The default budget is the largest size_t, in effect no limit.
    explicit MemorySink(std::size_t budget = std::string::npos)
        : budget_(budget)
    { }
    bool write(std::string_view bytes) override
    {
        // A write is taken whole or not at all. A refused one leaves the budget and the kept bytes
        // alone, so a test sees exactly the writes that succeeded.
        if (bytes.size() > budget_)
            return false;
        budget_ -= bytes.size();
        written += bytes;
        return true;
    }
    std::string written;

private:
    std::size_t budget_;
};

// The settings are delay 7, loop 1, display name 0. kHeaderBytes spells out the same header, so
// the two must be changed together.
const DistributionHeader kHeader { "Ann", { 7, 1, 0 } };
const std::string kHeaderBytes = "[Settings]\nname=Ann\ndelay=7\nloop=1\ndisplay name=0\n\n[ImageFiles]\n";

std::string distributionOf(const std::string& source)
{
    TempFolder folder;
    LineReader reader = LineReader::open(folder.write("show.lst", source));
    MemorySink sink;
    // EXPECT does not stop the function, so after a failed copy the caller still gets the partial
    // bytes to compare.
    EXPECT_EQ(writeDistributionBytes(kHeader, reader, sink), CopyResult::Complete);
    return sink.written;
}

TEST(DistributionBytes, HeaderThenPictureLinesByTheCopyingRules)
{
    const std::string long259(259, 'p');
    const std::string long600(600, 'q');
    struct Case {
        const char* name;
        std::string source;
        std::string pictures;
    };
    // One rule explains most cases: a read of a single byte is dropped. That removes empty lines
    // (CR LF has become LF by then) and a final "z", but keeps "x\n" with its two bytes. The 600
    // q's arrive as reads of 259, 259 and 83 bytes, the last with its LF, so nothing is lost.
    for (const Case& c : {
             Case { "BlankLinesAndCrLfGo", "a.bmp\r\n\r\n\nb.bmp\r\n\r\n", "a.bmp\nb.bmp\n" },
             Case { "OneCharacterLineKept", "x\nb.bmp\n", "x\nb.bmp\n" },
             Case { "LastLineWithoutLf", "a.bmp\nb.bmp", "a.bmp\nb.bmp" },
             Case { "SingleLastCharacterDropped", "a.bmp\nz", "a.bmp\n" },
             // The LF after a full read is a read of its own and is dropped.
             Case { "Line259RunsIntoTheNext", long259 + "\nb.bmp\n", long259 + "b.bmp\n" },
             Case { "LongLinePassesWhole", long600 + "\n", long600 + "\n" },
             Case { "LoneCrKept", "a\rb.bmp\n", "a\rb.bmp\n" },
             Case { "EmptySource", "", "" },
         })
        EXPECT_EQ(distributionOf(c.source), kHeaderBytes + c.pictures) << c.name;
}

TEST(DistributionBytes, NameIsWrittenAsOneLine)
{
    // The name ends at its first LF. Otherwise "Evil=1" would become a header line of its own.
    EXPECT_EQ(headerBytes({ "Ann\nEvil=1", { 5, 0, 0 } }),
        "[Settings]\nname=Ann\ndelay=5\nloop=0\ndisplay name=0\n\n[ImageFiles]\n");
}

TEST(DistributionBytes, WrittenFileReadsBackAsItsHeader)
{
    TempFolder folder;
    // None of these values equals the 5 that a missing key would give, so a key that was not found
    // shows up as a mismatch.
    const std::string path = folder.write("show.dst", headerBytes({ "Ann Lee", { 999, 0, 1 } }) + "a.bmp\n");
    EXPECT_EQ(classify(path), FileKind::Distribution);
    EXPECT_EQ(readDistributorName(path).str(), "Ann Lee");
    EXPECT_EQ(readHeaderSettings(path).delay, 999);
    EXPECT_EQ(readHeaderSettings(path).loop, 0);
    EXPECT_EQ(readHeaderSettings(path).displayName, 1);
}

TEST(DistributionBytes, StopsAtTheFirstFailedWrite)
{
    TempFolder folder;
    LineReader reader = LineReader::open(folder.write("show.lst", "a.bmp\nb.bmp\nc.bmp\n"));
    // The 6 extra bytes are exactly "a.bmp\n", so the write of b.bmp is the first to fail.
    MemorySink sink(kHeaderBytes.size() + 6);
    EXPECT_EQ(writeDistributionBytes(kHeader, reader, sink), CopyResult::WriteFailed);
    EXPECT_EQ(sink.written, kHeaderBytes + "a.bmp\n");
    // The reader is already past the first lines, which does not matter: the header is written
    // before any picture and does not fit in 3 bytes.
    MemorySink noRoom(3);
    EXPECT_EQ(writeDistributionBytes(kHeader, reader, noRoom), CopyResult::WriteFailed);
    EXPECT_EQ(noRoom.written, "");
}

TEST(DistributionBytes, ReadErrorIsReported)
{
    TempFolder folder;
    // Opened for writing only, the stream reports an error on reading and not a plain end of file,
    // which the copy would take as complete.
    LineReader unreadable(platform::FileHandle(std::fopen(folder.file("w").c_str(), "wb")));
    MemorySink sink;
    EXPECT_EQ(copyReads(unreadable, sink, 1), CopyResult::ReadFailed);
}

} // namespace

namespace {

// Options that differ from their defaults are written after "display name="
// and read back by the header's reader; defaults leave the bytes as they were.
TEST(DistributionBytes, PresentationOptionsOnlyWhenNotDefault)
{
    ShowOptions options;
    EXPECT_EQ(headerBytes({ "Ann", { 7, 1, 0 }, options }), kHeaderBytes);
    options.reread = true;
    EXPECT_EQ(headerBytes({ "Ann", { 7, 1, 0 }, options }),
        "[Settings]\nname=Ann\ndelay=7\nloop=1\ndisplay name=0\nreread=1\n\n[ImageFiles]\n");
    // Set after reread but written before it: the order of the lines is fixed and does not follow
    // the order of assignment.
    options.shuffle = true;
    const std::string bytes = headerBytes({ "Ann", { 7, 1, 0 }, options });
    EXPECT_EQ(bytes,
        "[Settings]\nname=Ann\ndelay=7\nloop=1\ndisplay name=0\nshuffle=1\nreread=1\n\n[ImageFiles]\n");
    options = {};
    options.fadeMs = 500;
    options.captionParts = kCaptionName | kCaptionPosition;
    options.captionSize = { CaptionSize::Unit::ScreenPercent, 4.5 };
    EXPECT_EQ(headerBytes({ "Ann", { 7, 1, 0 }, options }),
        "[Settings]\nname=Ann\ndelay=7\nloop=1\ndisplay name=0\nfade=500\ncaption=name,position\n"
        "caption-size=4.5%\n\n[ImageFiles]\n");
    // Both caption values are back at their defaults, so their lines disappear while fade=500
    // stays.
    options.captionParts = kCaptionPath;
    options.captionSize = {};
    EXPECT_EQ(headerBytes({ "Ann", { 7, 1, 0 }, options }),
        "[Settings]\nname=Ann\ndelay=7\nloop=1\ndisplay name=0\nfade=500\n\n[ImageFiles]\n");
    // An option on by default is written when it is off.
    ShowOptions picture;
    picture.colourManagement = false;
    picture.smooth = true;
    EXPECT_EQ(headerBytes({ "Ann", { 7, 1, 0 }, picture }),
        "[Settings]\nname=Ann\ndelay=7\nloop=1\ndisplay "
        "name=0\ncolour-management=0\nsmooth=1\n\n[ImageFiles]\n");

    options.captionParts = kCaptionDate;
    options.captionSize = { CaptionSize::Unit::Points, 24 };
    TempFolder folder;
    const std::string path
        = folder.write("show.dst", headerBytes({ "Ann", { 7, 1, 0 }, options }) + "a.bmp\n");
    // Starts from the defaults, so it can equal options only if fade, caption and caption-size all
    // came back from the file.
    ShowOptions readBack;
    EXPECT_TRUE(applyOptionTexts(headerOptionTexts(path), readBack).empty());
    EXPECT_EQ(readBack, options);
    EXPECT_EQ(classify(path), FileKind::Distribution);
}

} // namespace
