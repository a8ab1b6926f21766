/*
 * Reproduces the atoi and atof readings with locale-free tools: white space is a fixed set instead
 * of the locale's isspace, the int reading is clamped instead of overflowing, and the real reading
 * goes through from_chars. Each reading also reports whether the text was exactly one number.
 */
#include "ParamNumbers.h"

#include <charconv>
#include <climits>
#include <cstdlib>

namespace {

// to_chars with no format gives the shortest text that reads back to the same value; 64 characters
// is more than that text needs.
template <typename Number>
std::string Shortest(Number value)
{
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

bool IsParamSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t SkipParamSpace(const std::string& text, std::size_t pos)
{
    while (pos < text.size() && IsParamSpace(text[pos]))
        ++pos;
    return pos;
}

IntReading ReadAsAtoi(const std::string& text)
{
    std::size_t pos = SkipParamSpace(text, 0);
    // Leading white space is skipped as atoi skips it, but the text then no longer counts as
    // whole.
    bool whole = pos == 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    const std::size_t digitsStart = pos;
    // The magnitude may reach INT_MAX + 1 only for a negative number, so "-2147483648" reads
    // exactly and whole, while "3000000000" stops at INT_MAX and is not whole.
    const long long limit = static_cast<long long>(INT_MAX) + (negative ? 1 : 0);
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > limit) {
            value = limit;
            whole = false;
        }
    }
    // Whole needs at least one digit and nothing after the digits: "+" gives 0, not whole; "160MB"
    // gives 160, not whole.
    whole = whole && pos > digitsStart && pos == text.size();
    return {static_cast<int>(negative ? -value : value), whole};
}

RealReading ReadAsAtof(const std::string& text)
{
    std::size_t pos = SkipParamSpace(text, 0);
    const bool noSpace = pos == 0;
    // from_chars takes no leading '+', so it is stepped over here; "+-5", which atof reads as 0,
    // is refused before from_chars could accept the '-'.
    if (pos < text.size() && text[pos] == '+') {
        ++pos;
        if (pos < text.size() && text[pos] == '-')
            return {0.0, false};
    }
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range)
        return {std::strtod(first, nullptr), false};  // infinity or zero, as atof gives
    if (result.ec != std::errc())
        return {0.0, false};
    // Whole needs no leading white space and every remaining character consumed by from_chars.
    return {value, noSpace && result.ptr == last};
}

std::string ShortestText(double value) { return Shortest(value); }

std::string ShortestText(float value) { return Shortest(value); }
