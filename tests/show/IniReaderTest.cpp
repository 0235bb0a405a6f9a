/*
 * Checks how IniReader finds a value in a settings file, by writing small files into a temporary
 * folder and comparing what comes back. Text lookups run as one parameterised test over a table of
 * files, while whole numbers, a file rewritten between calls and paths that are no regular files
 * have tests of their own. Each lookup passes a default that differs from the value it could find,
 * so a wrong fallback shows up as a mismatch.
 */
#include "platform/IniReader.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <sys/stat.h>

#include "tests/support/TempFolder.h"

using platform::IniReader;

namespace {

// Passed as the default in the text cases. It is not empty, so a key with an empty value
// (EmptyValueIsFound expects "") can be told from a key that was not found.
constexpr const char* kMissing = "<missing>";

struct TextCase {
    // Becomes the last part of the test's name in GoogleTest, so it has to be unique in the table
    // and made of letters, digits and underscores only.
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;
};

class IniText : public testing::TestWithParam<TextCase> { };

TEST_P(IniText, ReadsTheValueOrTheDefault)
{
    TempFolder folder;
    const IniReader reader(folder.write("show.dst", GetParam().file));
    EXPECT_EQ(reader.readString(GetParam().section, GetParam().key, kMissing).str(), GetParam().expected);
}

// Blanks are trimmed before one matching pair of quotes is dropped, which is why the quoted " Ann
// " keeps its inner blanks and a single opening quote stays in the value. A value is cut to 260
// characters (1000 in, 260 out), but the rest of a long line must still be skipped as part of that
// line, or the key after the 100000 characters of junk would be lost.
INSTANTIATE_TEST_SUITE_P(Cases, IniText,
    testing::Values(TextCase { "Plain", "[Settings]\nname=Ann\n", "Settings", "name", "Ann" },
        TextCase { "SectionCase", "[sETTINGS]\nname=Ann\n", "Settings", "name", "Ann" },
        TextCase { "KeyCase", "[Settings]\nNAME=Ann\n", "Settings", "name", "Ann" },
        TextCase { "BlanksAroundEverything", "  [ Settings ] \n\t name \t=  Ann Lee \t\n", "Settings", "name",
            "Ann Lee" },
        TextCase { "KeyWithInnerBlank", "[Settings]\ndisplay name = 1\n", "Settings", "display name", "1" },
        TextCase { "DoubleQuotesDropped", "[Settings]\nname=\" Ann \"\n", "Settings", "name", " Ann " },
        TextCase { "SingleQuotesDropped", "[Settings]\nname='Ann'\n", "Settings", "name", "Ann" },
        TextCase { "UnmatchedQuoteKept", "[Settings]\nname=\"Ann\n", "Settings", "name", "\"Ann" },
        TextCase {
            "FirstOccurrenceWins", "[Settings]\nname=first\nname=second\n", "Settings", "name", "first" },
        TextCase { "DuplicateSectionIsOneSection",
            "[Settings]\nname=first\n[Other]\nname=other\n[settings]\n"
            "name=second\ndelay=7\n",
            "Settings", "delay", "7" },
        TextCase { "DuplicateSectionFirstValueStillWins", "[Settings]\nname=first\n[Settings]\nname=second\n",
            "Settings", "name", "first" },
        TextCase { "CommentLineIgnored", "[Settings]\n;name=commented\n  ; another\nname=Ann\n", "Settings",
            "name", "Ann" },
        TextCase { "KeyBeforeAnySectionNeverFound", "name=Ann\n[Settings]\n", "Settings", "name", kMissing },
        TextCase { "KeyOfAnotherSection", "[Other]\nname=Ann\n[Settings]\n", "Settings", "name", kMissing },
        TextCase { "LineWithoutEqualsIsNoKey", "[Settings]\nname\nname=Ann\n", "Settings", "name", "Ann" },
        TextCase { "LineWithoutEqualsOnlyGivesDefault", "[Settings]\nname\n", "Settings", "name", kMissing },
        TextCase { "EmptyValueIsFound", "[Settings]\nname=\n", "Settings", "name", "" },
        TextCase { "EqualsInValue", "[Settings]\nname=a=b\n", "Settings", "name", "a=b" },
        TextCase { "CrLfFile", "[Settings]\r\nname=Ann\r\n", "Settings", "name", "Ann" },
        TextCase { "CrOnlyFile", "[Settings]\rdelay=3\rname=Ann\r", "Settings", "name", "Ann" },
        TextCase { "LastLineWithoutEnd", "[Settings]\nname=Ann", "Settings", "name", "Ann" },
        TextCase { "HeaderAfterOtherLines", "a.bmp\n[ImageFiles]\nb.bmp\n[Settings]\nname=Ann\n", "Settings",
            "name", "Ann" },
        TextCase { "LongValueCutTo260", "[Settings]\nname=" + std::string(1000, 'n') + "\n", "Settings",
            "name", std::string(260, 'n') },
        TextCase { "KeyAfterVeryLongLineStillFound",
            "[Settings]\njunk=" + std::string(100000, 'j') + "\nname=Ann\n", "Settings", "name", "Ann" },
        TextCase { "EmptyFile", "", "Settings", "name", kMissing }),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

struct IntCase {
    const char* value;
    int expected;
};

TEST(IniReader, IntegersReadLeadingSignAndDigits)
{
    TempFolder folder;
    const std::string path = folder.file("show.dst");
    // An empty value gives the default, -77, and so do blanks alone or an empty pair of quotes. A
    // value that has text but no leading number gives 0 instead: "abc", and "- 3" because the
    // blank parts the sign from the digit. Numbers beyond the range of int stop at INT_MAX or
    // INT_MIN rather than wrapping.
    for (const IntCase& c : { IntCase { "7", 7 }, IntCase { "+1", 1 }, IntCase { "-1", -1 },
             IntCase { "12abc", 12 }, IntCase { "abc", 0 }, IntCase { "", -77 }, IntCase { "   ", -77 },
             IntCase { "\"\"", -77 }, IntCase { "  42  ", 42 }, IntCase { "\"9\"", 9 }, IntCase { "- 3", 0 },
             IntCase { "99999999999", INT_MAX }, IntCase { "-99999999999", INT_MIN } }) {
        folder.write("show.dst", std::string("[Settings]\ndelay=") + c.value + "\n");
        // Section and key are spelled in another case than in the file, so the number lookup must
        // ignore case as the text lookup does.
        EXPECT_EQ(IniReader(path).readInt("settings", "DELAY", -77), c.expected) << '"' << c.value << '"';
    }
    folder.write("show.dst", "[Settings]\n");
    EXPECT_EQ(IniReader(path).readInt("Settings", "delay", -77), -77) << "a missing key gives the default";
}

TEST(IniReader, ReadsTheFileAfreshOnEveryCall)
{
    TempFolder folder;
    // One reader serves both calls. It would still answer 1 after the second write if it kept the
    // contents from its construction or from the first call.
    const IniReader reader(folder.write("show.dst", "[Settings]\ndelay=1\n"));
    EXPECT_EQ(reader.readInt("Settings", "delay", 5), 1);
    folder.write("show.dst", "[Settings]\ndelay=2\n");
    EXPECT_EQ(reader.readInt("Settings", "delay", 5), 2);
}

TEST(IniReader, AnythingButARegularFileGivesTheDefaultAtOnce)
{
    TempFolder folder;
    const std::string fifo = folder.file("fifo");
    // Nobody writes to this FIFO, so a blocking open for reading would hang the test, and reading
    // /dev/zero to its end would never finish. The folder and the absent file complete the list.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path :
        { fifo, folder.path().string(), std::string("/dev/zero"), folder.file("none") }) {
        const IniReader reader(path);
        EXPECT_EQ(reader.readString("Settings", "name", "bam").str(), "bam") << path;
        EXPECT_EQ(reader.readInt("Settings", "delay", 5), 5) << path;
    }
}

} // namespace
