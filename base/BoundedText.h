#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// A text of at most MaxChars characters: the fixed buffers of the program
// (260-character paths and control texts, 259-byte lines) with their
// truncation written once, here. Assigning a longer text keeps its first
// MaxChars characters. Any byte, NUL included, may stand in the text.
template <std::size_t MaxChars> class BoundedText {
public:
    static constexpr std::size_t kMaxChars = MaxChars;

    BoundedText() = default;
    BoundedText(std::string_view text) { assign(text); } // NOLINT: implicit by design
    BoundedText(const char* text)
        : BoundedText(std::string_view(text))
    { }

    BoundedText& operator=(std::string_view text)
    {
        assign(text);
        return *this;
    }
    BoundedText& operator=(const char* text) { return *this = std::string_view(text); }
    BoundedText& operator=(const std::string& text) { return *this = std::string_view(text); }

    void assign(std::string_view text) { text_.assign(text.substr(0, std::min(text.size(), MaxChars))); }
    void clear() { text_.clear(); }

    const std::string& str() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    std::string_view view() const { return text_; }
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }

    bool operator==(const BoundedText&) const = default;
    bool operator==(std::string_view other) const { return view() == other; }

private:
    std::string text_;
};

// A path, a control text or a text from the INI reader: at most 260 characters.
using PathText = BoundedText<260>;
// One read of a slide-show file, and every picture path or caption taken from
// one: at most 259 bytes.
using LineText = BoundedText<259>;
