#pragma once
// Page values between the page driver's JSON and the script bridge: {"$function":"f"}
// is the page function f of the calling frame, {"$undefined":true} undefined.

#include <json/value.h>

#include <cstdint>

#include "ScriptValue.h"

// Functions get the given global context (the calling frame's).
cocoa::ScriptValue ScriptValueFromJson(const Json::Value& json, std::uint64_t context);
Json::Value JsonFromScriptValue(const cocoa::ScriptValue& value);
