/*
 * Tests the table of show options and the rules that settle their values. A row holds an option's
 * name, its help and the functions that read and write its text; applyOptionTexts takes a list of
 * name and text pairs and sets the options they name. resolveShowOptions combines the texts of
 * profile, header and command line by precedence. In these tests, a text that cannot be read
 * leaves the option at the value it already had.
 */
#include "base/ShowOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scripted/ScriptedPlatform.h"
#include "show/ProfileKeys.h"
#include "show/ShowOptionSources.h"

namespace {

// Every row's text reads back as what it wrote, and every row's default is
// what a store without the key means.
TEST(ShowOptionTable, EveryRowReadsBackWhatItWrites)
{
    ASSERT_FALSE(showOptionRows().empty());
    for (const ShowOptionRow& row : showOptionRows()) {
        // The addresses are compared, so two rows with the same name would fail: the lookup could
        // return just one of them.
        EXPECT_EQ(findShowOption(row.name), &row);
        ShowOptions defaults;
        EXPECT_TRUE(holdsDefault(row, defaults)) << row.name;
        ShowOptions readBack;
        EXPECT_TRUE(row.parse(row.write(defaults), readBack)) << row.name;
        EXPECT_EQ(readBack, defaults) << row.name;
        EXPECT_FALSE(row.help.empty()) << row.name;
    }
    // Names are matched by exact case, and delay is not a row of this table.
    EXPECT_EQ(findShowOption("Shuffle"), nullptr);
    EXPECT_EQ(findShowOption("delay"), nullptr);
}

TEST(ShowOptionTable, SwitchesReadAsTheShowFlags)
{
    struct Case {
        const char* text;
        bool parses;
        bool on;
    };
    for (const Case& c : {
             // The text is read as a whole number, with blanks in front and a sign allowed, and
             // any value but 0 means on. Words, trailing letters and a bare sign are refused and
             // leave the switch off, its default.
             Case { "1", true, true },
             Case { "0", true, false },
             Case { "5", true, true },
             Case { "  00 ", true, false },
             Case { "-1", true, true },
             Case { "+0", true, false },
             Case { "yes", false, false },
             Case { "1x", false, false },
             Case { "", false, false },
             Case { "-", false, false },
         }) {
        ShowOptions options;
        EXPECT_EQ(findShowOption("shuffle")->parse(c.text, options), c.parses) << c.text;
        EXPECT_EQ(options.shuffle, c.on) << c.text;
    }
}

TEST(ShowOptionTable, DecodeLimitIsWholeSecondsInRange)
{
    struct Case {
        const char* text;
        bool parses;
        int seconds;
    };
    for (const Case& c : {
             // Accepted are 1 to 3600. The 20 in the refused rows is the default left in place, so
             // 3601 is rejected rather than cut down to 3600.
             Case { "20", true, 20 },
             Case { " 1 ", true, 1 },
             Case { "3600", true, 3600 },
             Case { "0", false, 20 },
             Case { "3601", false, 20 },
             Case { "-5", false, 20 },
             Case { "1.5", false, 20 },
             Case { "99999999999", false, 20 },
             Case { "", false, 20 },
         }) {
        ShowOptions options;
        EXPECT_EQ(findShowOption("decode-limit")->parse(c.text, options), c.parses) << c.text;
        EXPECT_EQ(options.decodeLimit, c.seconds) << c.text;
    }
}

TEST(ShowOptionTable, AppliedTextsLastWinsAndRefusedOnesAreNamed)
{
    ShowOptions options;
    const std::vector<std::string> refused
        = applyOptionTexts({ { "shuffle", "1" }, { "reread", "maybe" }, { "unknown", "1" },
                               { "shuffle", "0" }, { "shuffle", "2" } },
            options);
    // Shuffle goes 1, 0, then 2 and ends on, as 2 counts as on. Reread's text is refused and
    // named, while the unknown option is passed over and does not appear in the result.
    EXPECT_EQ(refused, std::vector<std::string> { "reread" });
    EXPECT_TRUE(options.shuffle);
    EXPECT_FALSE(options.reread);
    EXPECT_EQ(textOf({ { "shuffle", "1" }, { "shuffle", "0" } }, "shuffle"), "0");
    EXPECT_EQ(textOf({ { "shuffle", "1" } }, "reread"), std::nullopt);
}

// Command line over header over profile over default; restricted mode
// ignores the profile and lets the header's options hold.
TEST(ShowOptionSources, Precedence)
{
    const OptionTexts none;
    struct Case {
        const char* name;
        OptionTexts profile, header, commandLine;
        bool restricted;
        ShowOptions expected;
    };
    for (const Case& c : {
             // The pairs in braces are shuffle and reread. A refused header text counts as absent,
             // so the profile's reread stays on. In the last row the header fixes shuffle at off,
             // yet the command line may still set reread, which that header does not name.
             Case { "Defaults", none, none, none, false, { false, false } },
             Case { "Profile", { { "shuffle", "1" } }, none, none, false, { true, false } },
             Case { "HeaderOverProfile", { { "shuffle", "1" } }, { { "shuffle", "0" }, { "reread", "1" } },
                 none, false, { false, true } },
             Case { "CommandLineOverHeader", none, { { "shuffle", "0" } }, { { "shuffle", "1" } }, false,
                 { true, false } },
             Case { "BadHeaderTextKeepsProfile", { { "reread", "1" } }, { { "reread", "often" } }, none,
                 false, { false, true } },
             Case { "RestrictedIgnoresProfile", { { "shuffle", "1" } }, none, none, true, { false, false } },
             Case { "RestrictedHeaderHolds", none, { { "shuffle", "0" } },
                 { { "shuffle", "1" }, { "reread", "1" } }, true, { false, true } },
         })
        EXPECT_EQ(resolveShowOptions(c.profile, c.header, c.commandLine, c.restricted), c.expected) << c.name;
}

// Each of the look's options comes from the nearest source that names it
// with a value it can read.
TEST(ShowOptionSources, FadeAndCaptionTakeTheNearestReadableSource)
{
    const OptionTexts profile { { "fade", "500" }, { "caption", "name" }, { "caption-size", "5%" } };
    const OptionTexts header { { "fade", "1200" }, { "caption", "title" } };
    const OptionTexts commandLine { { "caption-size", "30pt" } };
    ShowOptions expected;
    expected.fadeMs = 1200; // the header over the profile
    expected.captionParts = kCaptionName; // the header's text is no value: the profile's stands
    expected.captionSize = { CaptionSize::Unit::Points, 30 }; // the command line over both
    EXPECT_EQ(resolveShowOptions(profile, header, commandLine, false), expected);
    // Without the profile, the caption goes back to its default, since "title" from the header is
    // no value; the command line's size still counts because the header names none.
    expected = {};
    expected.fadeMs = 1200;
    expected.captionSize = { CaptionSize::Unit::Points, 30 };
    EXPECT_EQ(resolveShowOptions(profile, header, commandLine, true), expected) << "restricted: no profile";
}

TEST(ShowOptionSources, ProfileNamesOnlyNonEmptyKeys)
{
    platform::scripted::ScriptedPlatform sp;
    sp.profile.writeString(profile::kSection, "shuffle", "1");
    // An empty text counts as no key at all, and delay is a profile key without a row in the
    // option table, so one entry is left.
    sp.profile.writeString(profile::kSection, "reread", "");
    sp.profile.writeString(profile::kSection, "delay", "7");
    const OptionTexts texts = profileOptionTexts(sp.profile);
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_EQ(texts[0].name, "shuffle");
    EXPECT_EQ(texts[0].text, "1");
}

} // namespace
