// Feeds arbitrary bytes to the INI reader as a file on disk, and asks it for
// the names the input itself uses (every "[section]" and every key of a
// "key=value" line, in their own letter case and in upper case) as well as
// the distribution header's keys. Beyond the sanitizers it checks that a text
// answer is at most 260 characters, that a found value is text of the file
// (less blanks and quotes), and that a name the file cannot hold gives the
// default.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/FuzzScratchFile.h"
#include "platform/IniReader.h"
#include "show/SlideShowFormat.h"

namespace {

// Bounds the queries per input so one large input cannot stall the run.
constexpr std::size_t kMaxNames = 16;
constexpr std::string_view kDefault = "\x01"
                                      "default"
                                      "\x01";
constexpr int kIntDefault = -424242;

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

struct Names {
    std::set<std::string> sections { "Settings" };
    std::set<std::string> keys { showformat::kNameKey, showformat::kDelayKey, showformat::kLoopKey,
        showformat::kDisplayNameKey };
};

Names namesIn(std::string_view input)
{
    Names names;
    while (!input.empty() && (names.sections.size() < kMaxNames || names.keys.size() < kMaxNames)) {
        const std::size_t end = std::min(input.find_first_of("\r\n"), input.size());
        const std::string_view line = trimmed(input.substr(0, end));
        input.remove_prefix(std::min(end + 1, input.size()));
        if (line.starts_with('[') && line.find(']') != std::string_view::npos
            && names.sections.size() < kMaxNames) {
            const std::string_view section = trimmed(line.substr(1, line.find(']') - 1));
            names.sections.emplace(section);
            names.sections.insert(upper(section));
        } else if (line.find('=') != std::string_view::npos && names.keys.size() < kMaxNames) {
            const std::string_view key = trimmed(line.substr(0, line.find('=')));
            names.keys.emplace(key);
            names.keys.insert(upper(key));
        }
    }
    return names;
}

void checkAnswer(std::string_view input, const PathText& text, std::string_view defaultValue)
{
    fuzzCheck(text.size() <= PathText::kMaxChars);
    fuzzCheck(text == defaultValue || input.find(text.view()) != std::string_view::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzScratchFile file("fuzz_ini_reader");
    const std::string& path = file.write(data, size);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const platform::IniReader reader(path);

    const Names names = namesIn(input);
    for (const std::string& section : names.sections) {
        for (const std::string& key : names.keys) {
            checkAnswer(input, reader.readString(section, key, kDefault), kDefault);
            reader.readInt(section, key, kIntDefault);
        }
        // A key name holding '=' can never be matched: the line splits at its first '='.
        fuzzCheck(reader.readString(section, "no=such", kDefault) == kDefault);
        fuzzCheck(reader.readInt(section, "no=such", kIntDefault) == kIntDefault);
    }

    checkAnswer(input, showformat::readDistributorName(path), showformat::kDefaultName);
    showformat::readHeaderSettings(path);
    return 0;
}
