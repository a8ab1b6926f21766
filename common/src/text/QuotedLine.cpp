/*
 * Leaves text with no control characters other than tabs as it is. Otherwise it writes the text as
 * a shell $'...' string, escaping line ends, tabs, backslashes, quotes and the other control
 * bytes.
 */
#include "QuotedLine.h"

#include <cstdio>

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool NeedsQuoting(const std::string& text)
{
    for (const unsigned char c : text)
        if (IsControl(c) && c != '\t')
            return true;
    return false;
}

}  // namespace

std::string QuotedLine(const std::string& text)
{
    if (!NeedsQuoting(text))
        return text;
    std::string quoted = "$'";
    for (const unsigned char c : text) {
        if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c == '\\' || c == '\'') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (IsControl(c)) {
            // Five bytes hold "\x", two hex digits and the terminating zero: 0x1b becomes \x1b.
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            quoted += code;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "'";
}
