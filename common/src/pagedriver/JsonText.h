#pragma once
// JSON texts written by hand: one line, members in the order given, strings always
// valid UTF-8 (each byte of a broken sequence becomes U+FFFD).

#include <json/value.h>

#include <string>
#include <string_view>

namespace pagedriver {

std::string ValidUtf8(const std::string& text);
// The text as a JSON string, quotes included.
std::string QuoteJson(const std::string& text);
// Compact, on one line; object members in jsoncpp's (name) order; numbers in their
// shortest form that reads back the same.
std::string CompactJson(const Json::Value& value);
// The same, added to the end of `out`: a line is written once, not made of copies.
void AppendQuotedJson(std::string& out, const std::string& text);
void AppendCompactJson(std::string& out, const Json::Value& value);

}  // namespace pagedriver
