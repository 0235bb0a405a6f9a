/*
 * Keeps the show options in one table whose rows pair a name and its help text with a function
 * that reads the option from text and one that writes it back. Callers reach the rows through
 * showOptionRows or findShowOption, and applyOptionTexts runs a list of name and text pairs
 * through them into a ShowOptions. The parse functions share one contract: they return false and
 * leave the options untouched when the text is no value. A new option therefore needs a row and
 * its two functions, and the lookups stay as they are.
 */
#include "base/ShowOptions.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::string_view kOn = "1";
constexpr std::string_view kOff = "0";

std::string_view withoutBlanks(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Empty text counts as no digits; without that test all_of would accept it, and a blank value
// would read as a number.
bool allDigits(std::string_view text)
{
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A switch reads as the show settings' flags do: an integer, 0 off and any
// other value on; blanks around it are allowed, anything else is no value.
std::optional<bool> readSwitch(std::string_view text)
{
    text = withoutBlanks(text);
    // One sign at most is dropped, and it has no effect on the result: "-1" is on and "-0" is off,
    // while "--1" and "+ 1" are refused by the digit test.
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    if (!allDigits(text))
        return std::nullopt;
    // Looking for a digit other than 0 avoids a conversion, so a number of any length is read
    // without overflow: "000" is off, "010" is on.
    return text.find_first_not_of('0') != std::string_view::npos;
}

std::string switchText(bool on)
{
    return std::string(on ? kOn : kOff);
}

constexpr int kFewestDecodeSeconds = 1;
constexpr int kMostDecodeSeconds = 3600;
constexpr int kDecimalBase = 10;
// Four digits are enough for 3600 and keep the sum at 9999 or less, well inside an int. Leading
// zeros count towards the length: "0020" gives 20, "00020" is refused.
constexpr std::size_t kMostDecodeDigits = 4;

// Whole seconds in their range, blanks around them allowed.
bool parseDecodeLimit(std::string_view text, ShowOptions& options)
{
    text = withoutBlanks(text);
    if (!allDigits(text) || text.size() > kMostDecodeDigits)
        return false;
    int seconds = 0;
    for (const char c : text)
        seconds = seconds * kDecimalBase + (c - '0');
    if (seconds < kFewestDecodeSeconds || seconds > kMostDecodeSeconds)
        return false;
    // Stored only after the range check, so a refused text such as "0" or "3601" leaves the
    // earlier limit standing.
    options.decodeLimit = seconds;
    return true;
}

std::string writeDecodeLimit(const ShowOptions& options)
{
    return std::to_string(options.decodeLimit);
}

// The member pointer is a template argument, so each switch gets a plain function of its own that
// fits the table's parse column.
template <bool ShowOptions::*Field> bool parseSwitch(std::string_view text, ShowOptions& options)
{
    const std::optional<bool> value = readSwitch(text);
    if (value)
        options.*Field = *value;
    return value.has_value();
}

// Writes the switch in normal form: an option read from "5" is written as "1".
template <bool ShowOptions::*Field> std::string writeSwitch(const ShowOptions& options)
{
    return switchText(options.*Field);
}

bool parseFade(std::string_view text, ShowOptions& options)
{
    const std::optional<std::uint32_t> ms = parseFadeMs(text);
    if (ms)
        options.fadeMs = *ms;
    return ms.has_value();
}

std::string writeFade(const ShowOptions& options)
{
    return std::to_string(options.fadeMs);
}

bool parseCaption(std::string_view text, ShowOptions& options)
{
    const std::optional<CaptionParts> parts = parseCaptionParts(text);
    if (parts)
        options.captionParts = *parts;
    return parts.has_value();
}

std::string writeCaption(const ShowOptions& options)
{
    return formatCaptionParts(options.captionParts);
}

bool parseCaptionSizeOption(std::string_view text, ShowOptions& options)
{
    const std::optional<CaptionSize> size = parseCaptionSize(text);
    if (size)
        options.captionSize = *size;
    return size.has_value();
}

std::string writeCaptionSize(const ShowOptions& options)
{
    return formatCaptionSize(options.captionSize);
}

// Names must be unique, because findShowOption stops at the first match. The order here is the
// order in which showOptionRows hands the rows out.
constexpr std::array kRows {
    ShowOptionRow { "shuffle", "Plays each pass in a new random order.", true,
        parseSwitch<&ShowOptions::shuffle>, writeSwitch<&ShowOptions::shuffle> },
    ShowOptionRow { "reread", "Reads a looping show's file or folder again at the end of each pass.", true,
        parseSwitch<&ShowOptions::reread>, writeSwitch<&ShowOptions::reread> },
    ShowOptionRow { "fade",
        "Crossfades from slide to slide over this many milliseconds (0 to 10000; 0 cuts, the default).",
        false, parseFade, writeFade },
    ShowOptionRow { "caption",
        "What the caption says of each slide with file names displayed: path (the default), name, "
        "position (\"3 of 104\"), date (taken, from EXIF); one or more, separated by commas.",
        false, parseCaption, writeCaption },
    ShowOptionRow { "caption-size",
        "The caption's size: points (24 or 24pt), a share of the screen's height (5%), or default (the "
        "8-point strip).",
        false, parseCaptionSizeOption, writeCaptionSize },
    ShowOptionRow { "colour-management",
        "0 shows pictures that carry a colour profile with their colours as stored, unconverted (default 1).",
        false, parseSwitch<&ShowOptions::colourManagement>, writeSwitch<&ShowOptions::colourManagement> },
    ShowOptionRow { "smooth", "Scales pictures down smoothly, averaging the pixels each screen pixel covers.",
        true, parseSwitch<&ShowOptions::smooth>, writeSwitch<&ShowOptions::smooth> },
    ShowOptionRow { "clicker",
        "Page Down and Page Up step forward and back during a show (presentation clickers).", true,
        parseSwitch<&ShowOptions::clicker>, writeSwitch<&ShowOptions::clicker> },
    ShowOptionRow { "decode-limit",
        "Gives up a picture that takes longer than this many seconds to decode (1 to 3600, default 20).",
        false, parseDecodeLimit, writeDecodeLimit },
};

} // namespace

std::span<const ShowOptionRow> showOptionRows()
{
    return kRows;
}

// The name must match exactly, letter case included. The pointer leads into the constant table, so
// it stays valid for the whole run; null means no such option.
const ShowOptionRow* findShowOption(std::string_view name)
{
    const auto row
        = std::find_if(kRows.begin(), kRows.end(), [name](const ShowOptionRow& r) { return r.name == name; });
    return row == kRows.end() ? nullptr : &*row;
}

bool holdsDefault(const ShowOptionRow& row, const ShowOptions& options)
{
    // Compares the written texts, which lets one test serve options of any type; the default is
    // whatever a freshly made ShowOptions writes.
    return row.write(options) == row.write(ShowOptions {});
}

// Searches from the back, so the last of several texts with the same name is returned, in line
// with applyOptionTexts, where later texts overwrite earlier ones. The text is not checked here.
std::optional<std::string> textOf(const OptionTexts& texts, std::string_view name)
{
    const auto found = std::find_if(
        texts.rbegin(), texts.rend(), [name](const OptionText& text) { return text.name == name; });
    return found == texts.rend() ? std::nullopt : std::optional<std::string>(found->text);
}

std::vector<std::string> applyOptionTexts(const OptionTexts& texts, ShowOptions& options)
{
    std::vector<std::string> refused;
    for (const OptionText& text : texts) {
        const ShowOptionRow* row = findShowOption(text.name);
        // Unknown names are passed over without being reported. A refused text changes nothing, so
        // with "decode-limit" given as "30" and then "x", 30 remains and the name is returned as
        // refused.
        if (row && !row->parse(text.text, options))
            refused.push_back(text.name);
    }
    return refused;
}
