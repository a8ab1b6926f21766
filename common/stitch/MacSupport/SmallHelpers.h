#pragma once
// Angle wrapping, exclusive or and the few string helpers the engine shares.

#include <string>

// Brings an angle into [0, 2*pi).
void ClampAngle(float& angle);

bool XOr(bool a, bool b);

// Equality as C strings: the std::string counts up to its first zero character.
bool operator==(const std::string& a, const char* b);

std::string ToLower(std::string text);

// The lower-cased text after the last "." of the whole path; empty without a dot.
std::string GetFileExtension(std::string path);
