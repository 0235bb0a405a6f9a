/*
 * Checks how LineReader splits a file into reads of at most 259 bytes, how it reports the end of
 * the file and errors, and which paths openRegularFile accepts. A shared helper drains a reader
 * into a list of strings, which a table of byte sequences is compared with. The remaining tests
 * cover binary mode, rewinding, a stream that cannot be read and a file that does not exist.
 */
#include "platform/LineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/support/TempFolder.h"

using platform::LineReader;

namespace {

// Stops at the first read that returns 0. The end of the file and an error both give that count,
// so a caller that cares which it was has to ask atEnd() and failed() afterwards.
std::vector<std::string> allReads(LineReader& reader)
{
    std::vector<std::string> reads;
    LineReader::Buffer buffer;
    while (const std::size_t count = reader.read(buffer)) {
        EXPECT_EQ(buffer[count], '\0') << "a read is NUL-terminated";
        // The length is passed along because a line may hold a NUL: built from the pointer alone,
        // "a\0b.bmp\n" would shrink to "a".
        reads.emplace_back(buffer.data(), count);
    }
    return reads;
}

std::string chars(std::size_t count, char c = 'x')
{
    return std::string(count, c);
}

struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> reads;
};

class LineReads : public testing::TestWithParam<ReadCase> { };

TEST_P(LineReads, EachReadIsOneLineOfAtMost259Bytes)
{
    TempFolder folder;
    LineReader reader = LineReader::open(folder.write("show.lst", GetParam().bytes));
    ASSERT_TRUE(reader.isOpen());
    EXPECT_EQ(allReads(reader), GetParam().reads);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.failed());
}

// The limit of 259 counts the LF but not a CR that is dropped before it. So 258 characters with CR
// LF still fit one read, while 259 characters fill a read and leave their LF to come alone in the
// next. With 260 characters the second read is the one left over plus the LF. A CR goes only when
// an LF follows directly, so "a\r\r\n" loses just the second one.
INSTANTIATE_TEST_SUITE_P(TextMode, LineReads,
    testing::Values(ReadCase { "LfEnds", "a.bmp\nb.bmp\n", { "a.bmp\n", "b.bmp\n" } },
        ReadCase { "CrLfEnds", "a.bmp\r\nb.bmp\r\n", { "a.bmp\n", "b.bmp\n" } },
        ReadCase { "LoneCrStays", "a.bmp\rb.bmp\n", { "a.bmp\rb.bmp\n" } },
        ReadCase { "CrAtEndOfFileStays", "a.bmp\r", { "a.bmp\r" } },
        ReadCase { "CrBeforeCrLf", "a\r\r\n", { "a\r\n" } },
        ReadCase { "LastLineWithoutLf", "a.bmp\nb.bmp", { "a.bmp\n", "b.bmp" } },
        ReadCase { "NulInsideLineKept", std::string("a\0b.bmp\n", 8), { std::string("a\0b.bmp\n", 8) } },
        ReadCase { "EmptyFile", "", {} }, ReadCase { "BlankLines", "\n\na\n", { "\n", "\n", "a\n" } },
        ReadCase { "Line258WithLfIsOneRead", chars(258) + "\n", { chars(258) + "\n" } },
        ReadCase { "Line258WithCrLfIsOneRead", chars(258) + "\r\n", { chars(258) + "\n" } },
        ReadCase { "Line259LeavesItsLfAlone", chars(259) + "\nz\n", { chars(259), "\n", "z\n" } },
        ReadCase { "Line260", chars(260) + "\n", { chars(259), "x\n" } },
        ReadCase { "Line300IsTwoReads", chars(300) + "\n", { chars(259), chars(41) + "\n" } },
        ReadCase { "Line600IsThreeReads", chars(600), { chars(259), chars(259), chars(82) } }),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(LineReader, BinaryModeKeepsCrLf)
{
    TempFolder folder;
    // Text mode would turn the first line into "a\n". The CR at the end has no LF after it and
    // would stay in either mode.
    LineReader reader(platform::openRegularFile(folder.write("t", "a\r\nb\r")), LineReader::LineEnds::Binary);
    EXPECT_EQ(allReads(reader), (std::vector<std::string> { "a\r\n", "b\r" }));
}

TEST(LineReader, RewindReadsFromTheStartAgainWithEndCleared)
{
    TempFolder folder;
    LineReader reader = LineReader::open(folder.write("show.lst", "a.bmp\nb.bmp\n"));
    // Reading to the end first sets the end state, so that the checks after rewind() show it was
    // really cleared.
    allReads(reader);
    ASSERT_TRUE(reader.atEnd());
    ASSERT_TRUE(reader.rewind());
    EXPECT_FALSE(reader.atEnd());
    LineText line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line.str(), "a.bmp\n");
}

TEST(LineReader, ReadErrorIsNotEndOfFile)
{
    TempFolder folder;
    // A stream open for writing only fails every read with its error indicator set.
    platform::FileHandle writeOnly(std::fopen(folder.file("w").c_str(), "wb"));
    // Has to come before the move, since the handle is given away to the reader on the next line.
    ASSERT_TRUE(writeOnly);
    LineReader reader(std::move(writeOnly));
    LineReader::Buffer buffer;
    EXPECT_EQ(reader.read(buffer), 0u);
    EXPECT_TRUE(reader.failed());
    EXPECT_FALSE(reader.atEnd());
}

TEST(LineReader, NoFileFailsEveryRead)
{
    // Opening a missing file still yields a reader, one that is not open. Its reads return 0 and
    // count as failed, so a loop over it ends at once.
    LineReader reader = LineReader::open("/nonexistent/folder/show.lst");
    EXPECT_FALSE(reader.isOpen());
    LineReader::Buffer buffer;
    EXPECT_EQ(reader.read(buffer), 0u);
    EXPECT_TRUE(reader.failed());
    EXPECT_FALSE(reader.rewind());
}

TEST(OpenRegularFile, RefusesEverythingButARegularFileAtOnce)
{
    TempFolder folder;
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        int error;
    };
    // Opening the FIFO without a writer would block a plain fopen forever.
    for (const Case& c : { Case { fifo, EINVAL }, Case { folder.path().string(), EINVAL },
             Case { "/dev/zero", EINVAL }, Case { folder.file("missing"), ENOENT } }) {
        // Cleared for each path so that a value left by the one before cannot pass for this one. A
        // path that exists but is no regular file must give EINVAL, and a missing one ENOENT.
        errno = 0;
        EXPECT_FALSE(platform::openRegularFile(c.path)) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
    EXPECT_TRUE(platform::openRegularFile(folder.write("plain", "x")));
}

} // namespace
