#include "TrimBlanks.h"

// "  a b\n" gives "a b"; an empty or all-blank text gives "".
std::string TrimBlanks(const std::string& text)
{
    const char* const blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
