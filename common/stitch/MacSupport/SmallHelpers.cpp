/*
 * Small helpers the engine shares: wrapping angles into [0, 2*pi), a boolean exclusive or,
 * C-string equality, lower-casing and file extensions.
 */
#include "SmallHelpers.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {
constexpr double kTwoPi = 6.283185307179586;
// A few turns are all the engine passes; past this the float cannot move any more.
constexpr int kMaxTurns = 1 << 20;
}

void ClampAngle(float& angle)
{
    // Non-finite angles are left alone. Each loop stops after 2^20 turns, so an angle too large
    // for adding 2*pi to change its float is returned as it stands rather than looping forever.
    if (!std::isfinite(angle))
        return;
    for (int i = 0; angle < 0 && i < kMaxTurns; ++i)
        angle = static_cast<float>(static_cast<double>(angle) + kTwoPi);
    for (int i = 0; static_cast<double>(angle) >= kTwoPi && i < kMaxTurns; ++i)
        angle = static_cast<float>(static_cast<double>(angle) - kTwoPi);
}

bool XOr(bool a, bool b)
{
    return a != b;
}

bool operator==(const std::string& a, const char* b)
{
    return std::strcmp(a.c_str(), b) == 0;
}

std::string ToLower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string GetFileExtension(std::string path)
{
    const std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    // Lower-cased: "photo.JPG" gives "jpg", and "archive.tar.gz" gives "gz".
    return ToLower(path.substr(dot + 1));
}
