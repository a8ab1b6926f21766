#pragma once
// Reply JSON as the shells take it.

#include <json/value.h>

#include <string>
#include <vector>

// A reply member as the text the shells hand on: strings as they are, booleans as
// "true"/"false", null as "", anything else (numbers, arrays, objects) as compact JSON.
std::string reply_member_text(const Json::Value& member);

// Adds the texts of the reply's "result" list to `list`; false when the reply holds
// no such list.
bool reply_result_list(const Json::Value& reply, std::vector<std::string>& list);

// Parses a reply text into `value`; false, with `value` null, when it is no JSON.
// Never throws, whatever the text.
bool parse_reply_json(const std::string& text, Json::Value& value);
