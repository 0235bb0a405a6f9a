/*
 * Checks how fillMessage puts texts and numbers into the %s and %d fields of a pattern. A table
 * covers text values through a small helper, and separate tests cover numbers and a long value.
 */
#include "base/MessageText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FillCase {
    const char* name;
    std::string pattern;
    std::vector<std::string> texts;
    std::string expected;
};

// The values are passed as a braced list whose length is fixed in the source, so each count has
// its own call; default expects three texts.
std::string fillWithTexts(const FillCase& c)
{
    switch (c.texts.size()) {
    case 0:
        return fillMessage(c.pattern, {});
    case 1:
        return fillMessage(c.pattern, { c.texts[0] });
    case 2:
        return fillMessage(c.pattern, { c.texts[0], c.texts[1] });
    default:
        return fillMessage(c.pattern, { c.texts[0], c.texts[1], c.texts[2] });
    }
}

TEST(MessageText, FillsFieldsInOrderAndLeavesValuesUnread)
{
    // Inserted values are not scanned again: after \"%d%s%\" fills the first field, \"3\" goes to
    // the pattern's own %d.
    const FillCase cases[] = {
        { "both kinds in order", "%s line %d: %s", { "a.lst", "7", "x" }, "a.lst line 7: x" },
        { "a path holding %s", "%s:\nFile Open Error", { "C:\\%s\\b.bmp" },
            "C:\\%s\\b.bmp:\nFile Open Error" },
        { "a path holding both marks, then more fields", "%s on line %d.", { "%d%s%", "3" },
            "%d%s% on line 3." },
        { "a field without a value stays", "%s and %s", { "one" }, "one and %s" },
        { "no values at all", "%s %d", {}, "%s %d" },
        { "other marks are plain text", "100% %x %", { "unused" }, "100% %x %" },
        { "a value of nothing", "[%s]", { "" }, "[]" },
    };
    for (const FillCase& c : cases)
        EXPECT_EQ(fillWithTexts(c), c.expected) << c.name;
}

TEST(MessageText, WritesNumbersInDecimal)
{
    EXPECT_EQ(fillMessage("%d color desktop", { 256 }), "256 color desktop");
    // 4000000000 is above the largest signed 32-bit value, 2147483647, and would print as
    // -294967296 if narrowed to it.
    EXPECT_EQ(fillMessage("line %d, then %d", { -4, 4000000000u }), "line -4, then 4000000000");
}

TEST(MessageText, CutsNothing)
{
    const std::string longPath(1000, 'p');
    EXPECT_EQ(fillMessage("%s!", { longPath }), longPath + "!");
}

} // namespace
