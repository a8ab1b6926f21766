#pragma once
// Whether two paths name one file, however they are spelt.

#include <string>

// True for two paths of one existing file (links and "./" included), and for two
// equal paths of a file that does not exist.
bool IsSameFile(const std::string& a, const std::string& b);
