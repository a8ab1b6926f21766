#pragma once
// Decimal text of integers, as the engine names its numbered files.

#include <string>

// n as a text stream writes it, in the "C" locale.
std::string NumToString(int n);

// n padded on the left with '0' to at least width characters; never cut. The
// padding goes in front of a sign: -5 to width 4 is "00-5".
std::string NumToStringWidth(int n, int width);
