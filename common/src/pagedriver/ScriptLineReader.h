#pragma once
// Reads a page-driver script a line at a time, in bounded pieces, so that a line past
// the cap is passed over without ever being held whole.

#include <cstddef>
#include <istream>
#include <string>

namespace pagedriver {

// The longest script line that is read (16 MiB), its line end not counted.
constexpr std::size_t kMaxScriptLineBytes = 16 * 1024 * 1024;

enum class ScriptLineRead {
    Line,     // `text` holds the line, without its line end
    TooLong,  // the line was longer than the cap; it was passed over and `text` is empty
    End,      // nothing more to read
};

ScriptLineRead ReadScriptLine(std::istream& in, std::string& text, std::size_t cap = kMaxScriptLineBytes);

}  // namespace pagedriver
