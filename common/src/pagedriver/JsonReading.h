#pragma once
// The one way script lines are read as JSON: comments allowed, no repeated names,
// nothing after the value.

#include <json/value.h>

#include <string>

namespace pagedriver {

// False when the text is not one JSON value (or nests past the reader's limit).
bool ReadJsonDocument(const std::string& text, Json::Value& root);

}  // namespace pagedriver
