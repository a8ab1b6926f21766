#pragma once
// One item of a program's output on a line of its own, whatever the item holds.

#include <string>

// `text` as it is, unless it holds a line end or another control character but the
// tab: then quoted as $'...' with backslash escapes (\n, \r, \t, \\, \', \xHH), so
// that one item stays one line and reads back as it was.
std::string QuotedLine(const std::string& text);
