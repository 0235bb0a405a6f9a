#include "platform/IniReader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

#include "base/AsciiCase.h"
#include "platform/LineReader.h"

namespace platform {

namespace {

// Bytes of one line kept for parsing; the rest of a longer line is skipped.
// Far more than any name or any value a caller can take (260 characters).
constexpr std::size_t kMaxKeptLineBytes = 4096;

constexpr char kCommentStart = ';';
constexpr char kSectionOpen = '[';
constexpr char kSectionClose = ']';
constexpr char kKeyValueSeparator = '=';

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view withoutQuotes(std::string_view value)
{
    const bool quoted = value.size() >= 2 && value.front() == value.back()
        && (value.front() == '"' || value.front() == '\'');
    return quoted ? value.substr(1, value.size() - 2) : value;
}

// Reads one line (ended by LF, CR LF or a lone CR, or by the end of the file)
// into line, keeping at most kMaxKeptLineBytes of it. False at the end of the
// file or on a read error with nothing read.
bool readIniLine(std::FILE* file, std::string& line)
{
    line.clear();
    int byte = std::getc(file);
    if (byte == EOF)
        return false;
    while (byte != EOF && byte != '\n' && byte != '\r') {
        if (line.size() < kMaxKeptLineBytes)
            line.push_back(static_cast<char>(byte));
        byte = std::getc(file);
    }
    if (byte == '\r') {
        const int after = std::getc(file);
        if (after != '\n' && after != EOF)
            std::ungetc(after, file);
    }
    return true;
}

// The section a line opens, if it is a section line.
std::optional<std::string_view> sectionName(std::string_view line)
{
    if (line.empty() || line.front() != kSectionOpen)
        return std::nullopt;
    const std::size_t close = line.find(kSectionClose);
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimmed(line.substr(1, close - 1));
}

// The value of key in section, if the file holds it.
std::optional<std::string> findValue(const std::string& path, std::string_view section, std::string_view key)
{
    FileHandle file = openRegularFile(path);
    if (!file)
        return std::nullopt;
    std::string raw;
    bool inSection = false;
    while (readIniLine(file.get(), raw)) {
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == kCommentStart)
            continue;
        if (const auto name = sectionName(line)) {
            inSection = equalIgnoringAsciiCase(*name, section);
            continue;
        }
        const std::size_t separator = line.find(kKeyValueSeparator);
        if (!inSection || separator == std::string_view::npos)
            continue;
        if (equalIgnoringAsciiCase(trimmed(line.substr(0, separator)), key))
            return std::string(withoutQuotes(trimmed(line.substr(separator + 1))));
    }
    return std::nullopt;
}

int leadingInteger(std::string_view text)
{
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(INT_MAX) + 1;
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        magnitude = std::min(magnitude * 10 + (c - '0'), kLimit);
    }
    const std::int64_t value = negative ? -magnitude : std::min<std::int64_t>(magnitude, INT_MAX);
    return static_cast<int>(value);
}

} // namespace

PathText IniReader::readString(
    std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    const auto value = findValue(path_, section, key);
    return value ? PathText(*value) : PathText(defaultValue);
}

int IniReader::readInt(std::string_view section, std::string_view key, int defaultValue) const
{
    const auto value = findValue(path_, section, key);
    return value && !value->empty() ? leadingInteger(*value) : defaultValue;
}

} // namespace platform
