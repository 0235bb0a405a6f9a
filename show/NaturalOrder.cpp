#include "show/NaturalOrder.h"

#include <cstddef>

#include "base/AsciiCase.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The run of digits at the start of text.
std::string_view digitsAt(std::string_view text)
{
    std::size_t length = 0;
    while (length < text.size() && isDigit(text[length]))
        ++length;
    return text.substr(0, length);
}

std::string_view withoutLeadingZeros(std::string_view digits)
{
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    return digits;
}

// <0, 0, >0 as a's number is less than, equal to or greater than b's, of any
// length (no overflow: the digits compare as text once their lengths agree).
int compareNumbers(std::string_view a, std::string_view b)
{
    a = withoutLeadingZeros(a);
    b = withoutLeadingZeros(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int compareNatural(std::string_view a, std::string_view b)
{
    while (!a.empty() && !b.empty()) {
        if (isDigit(a.front()) && isDigit(b.front())) {
            const std::string_view left = digitsAt(a);
            const std::string_view right = digitsAt(b);
            if (const int order = compareNumbers(left, right); order != 0)
                return order;
            a.remove_prefix(left.size());
            b.remove_prefix(right.size());
            continue;
        }
        const auto left = static_cast<unsigned char>(asciiLower(a.front()));
        const auto right = static_cast<unsigned char>(asciiLower(b.front()));
        if (left != right)
            return left < right ? -1 : 1;
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    return a.empty() ? (b.empty() ? 0 : -1) : 1;
}

} // namespace

bool naturalLess(std::string_view a, std::string_view b)
{
    const int order = compareNatural(a, b);
    return order != 0 ? order < 0 : a < b;
}
