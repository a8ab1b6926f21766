/*
 * Writes through an ostringstream imbued with the classic locale, so a global locale's digit
 * grouping never enters the text.
 */
#include "NumberText.h"

#include <locale>
#include <sstream>

std::string NumToString(int n)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << n;
    return text.str();
}

std::string NumToStringWidth(int n, int width)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.fill('0');
    text.width(width);
    text << n;
    return text.str();
}
