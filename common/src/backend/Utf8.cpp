/*
 * Walks the bytes one encoded character at a time: the lead byte fixes the sequence length, and
 * every following byte must fall in its allowed continuation range.
 */
#include "Utf8.h"

bool is_valid_utf8(std::string_view bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        // Only the second byte's range is narrowed: E0 needs A0 or above (no overlong form), ED at
        // most 9F (no surrogates), F0 at least 90, F4 at most 8F (nothing past U+10FFFF).
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        // Leads C0 and C1 could start only overlong forms, so they reach the final else and fail,
        // as do F5 to FF and stray continuation bytes.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else
            return false;
        // A sequence cut off by the end of the input fails: a lone E2 as the last byte gives
        // false.
        if (n - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}
