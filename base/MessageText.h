#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// One value for a message pattern's next field: a text as it stands, or a
// whole number written out in decimal.
class MessageValue {
public:
    MessageValue(std::string_view text) // NOLINT: implicit by design
        : text_(text)
    { }
    MessageValue(const char* text) // NOLINT: implicit by design
        : text_(text)
    { }
    MessageValue(const std::string& text) // NOLINT: implicit by design
        : text_(text)
    { }
    template <std::integral Number>
    MessageValue(Number number) // NOLINT: implicit by design
        : text_(std::to_string(number))
    { }

    std::string_view view() const { return text_; }

private:
    std::string text_;
};

// The program's fixed message texts with their fields filled: each "%s" or
// "%d" of pattern, in order, takes the next of values. A field left without a
// value stays as it stands, and every other character is copied. The values
// are never read as patterns themselves, so a path holding "%s" or "%d" shows
// as it is. Nothing is cut: a caller with a length limit applies it to the
// result.
inline std::string fillMessage(std::string_view pattern, std::initializer_list<MessageValue> values)
{
    constexpr char kFieldMark = '%';
    std::string message;
    auto value = values.begin();
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const bool isField = pattern[at] == kFieldMark && at + 1 < pattern.size()
            && (pattern[at + 1] == 's' || pattern[at + 1] == 'd') && value != values.end();
        if (isField) {
            message += (value++)->view();
            ++at;
        } else {
            message += pattern[at];
        }
    }
    return message;
}
