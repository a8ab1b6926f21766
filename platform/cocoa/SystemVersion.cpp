/*
 * Parses the dotted system version into three numbers and orders two versions.
 */
#include "SystemVersion.h"

#include <tuple>

namespace cocoa {

std::optional<SystemVersionTriple> ParseVersionTriple(const std::string& text)
{
    int numbers[3] = {0, 0, 0};
    size_t count = 0;
    size_t pos = 0;
    while (true) {
        size_t digits = 0;
        long value = 0;
        // Each number takes at most six digits, so it fits an int; a seventh digit is then neither
        // the end nor a dot and rejects the text.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 6) {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || count == 3)
            return std::nullopt;
        numbers[count++] = static_cast<int>(value);
        if (pos == text.size())
            break;
        if (text[pos] != '.')
            return std::nullopt;
        ++pos;
    }
    return SystemVersionTriple{numbers[0], numbers[1], numbers[2]};
}

bool operator<(const SystemVersionTriple& a, const SystemVersionTriple& b)
{
    // Compares major first, then minor, then bugfix.
    return std::tie(a.major, a.minor, a.bugfix) < std::tie(b.major, b.minor, b.bugfix);
}

}  // namespace cocoa
