#pragma once
// How the engine reads a setting's text as a number: as atoi and atof read it, in
// the "C" locale whatever locale the process has set, and whether the whole text was
// that number. Stored files rely on the reading ("160MB" is 160), so it stays; only
// a text that does not read whole is worth telling its writer about.

#include <cstddef>
#include <string>

// White space as isspace knows it in the "C" locale, which atoi and atof skip.
bool IsParamSpace(char c);
// The position of the first character from pos on that is not white space.
std::size_t SkipParamSpace(const std::string& text, std::size_t pos);

struct IntReading {
    int value;
    bool whole;  // a sign perhaps, digits, nothing else, and within the int range
};

struct RealReading {
    double value;
    bool whole;  // a number as atof writes it, nothing else, and within the double range
};

// atoi's reading, without overflow: out-of-range values stop at the int limits.
IntReading ReadAsAtoi(const std::string& text);
RealReading ReadAsAtof(const std::string& text);

// The shortest text that reads back as the same number: 160, 2.5, 0.1, inf.
std::string ShortestText(double value);
std::string ShortestText(float value);
