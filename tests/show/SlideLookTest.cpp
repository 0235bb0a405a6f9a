/*
 * Pins down the text forms of a slide's look: fade length, caption parts and caption size. Each
 * test walks a table pairing a text with the value it must parse to, with nullopt for a text that
 * must be refused. The caption tests also format what was parsed, which holds parser and formatter
 * to one canonical spelling.
 */
#include "base/SlideLook.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(SlideLook, FadeLengthIsWholeMillisecondsUpToTheLongest)
{
    struct Case {
        const char* text;
        std::optional<std::uint32_t> ms;
    };
    // The bounds are tried from both sides: 10000 passes and 10001 does not. The twenty-digit
    // number fits no 64-bit integer, so it must be refused and not wrap round to something in
    // range.
    const Case cases[] = {
        { "0", 0u },
        { "500", 500u },
        { "10000", 10000u },
        { "10001", std::nullopt },
        { "-1", std::nullopt },
        { "+5", std::nullopt },
        { " 5", std::nullopt },
        { "5ms", std::nullopt },
        { "0.5", std::nullopt },
        { "", std::nullopt },
        { "99999999999999999999", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseFadeMs(c.text), c.ms) << '"' << c.text << '"';
}

TEST(SlideLook, CaptionPartsAreNamedInAnyOrderAndWrittenInTheirOwn)
{
    struct Case {
        const char* text;
        std::optional<CaptionParts> parts;
        const char* written; // when parsed
    };
    // Letter case and blanks around a name are ignored, and a repeated name sets its bit once. An
    // empty part, as in "name,", refuses the whole text.
    const Case cases[] = {
        { "path", kCaptionPath, "path" },
        { "name,position", kCaptionName | kCaptionPosition, "name,position" },
        { "date, Position ,NAME", kCaptionName | kCaptionPosition | kCaptionDate, "name,position,date" },
        { "name,name", kCaptionName, "name" },
        { "path,name,position,date", kCaptionPath | kCaptionName | kCaptionPosition | kCaptionDate,
            "path,name,position,date" },
        { "", std::nullopt, "" },
        { "name,", std::nullopt, "" },
        { ",name", std::nullopt, "" },
        { "title", std::nullopt, "" },
        { "name position", std::nullopt, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<CaptionParts> parts = parseCaptionParts(c.text);
        EXPECT_EQ(parts, c.parts);
        if (parts) {
            EXPECT_EQ(formatCaptionParts(*parts), c.written);
        }
    }
}

TEST(SlideLook, CaptionSizeIsPointsOrAShareOfTheScreenAndReadsBackAsWritten)
{
    using Unit = CaptionSize::Unit;
    struct Case {
        const char* text;
        std::optional<CaptionSize> size;
        const char* written;
    };
    // A bare number means points, so "24" is written back as "24pt". Outer blanks go, but one
    // before the unit is an error.
    const Case cases[] = {
        { "default", CaptionSize {}, "default" },
        { "24", CaptionSize { Unit::Points, 24 }, "24pt" },
        { "24pt", CaptionSize { Unit::Points, 24 }, "24pt" },
        { "10.5PT", CaptionSize { Unit::Points, 10.5 }, "10.5pt" },
        { "5%", CaptionSize { Unit::ScreenPercent, 5 }, "5%" },
        { " 4.5% ", CaptionSize { Unit::ScreenPercent, 4.5 }, "4.5%" },
        { "4", CaptionSize { Unit::Points, 4 }, "4pt" },
        { "3.9", std::nullopt, "" },
        { "401pt", std::nullopt, "" },
        { "0.4%", std::nullopt, "" },
        { "51%", std::nullopt, "" },
        { "-5%", std::nullopt, "" },
        { "1e2", std::nullopt, "" },
        { "pt", std::nullopt, "" },
        { "%", std::nullopt, "" },
        { "5 %", std::nullopt, "" },
        { "big", std::nullopt, "" },
        { "", std::nullopt, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<CaptionSize> size = parseCaptionSize(c.text);
        EXPECT_EQ(size, c.size);
        if (!size)
            continue;
        EXPECT_EQ(formatCaptionSize(*size), c.written);
        // The canonical text must give the same size again: "10.5PT" becomes "10.5pt", which still
        // parses to 10.5 points.
        EXPECT_EQ(parseCaptionSize(formatCaptionSize(*size)), size);
    }
}

} // namespace
