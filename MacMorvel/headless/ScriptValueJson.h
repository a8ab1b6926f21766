#pragma once
// Page values between the page driver's JSON and the script bridge: {"$function":"f"}
// is the page function f of the calling frame, {"$undefined":true} undefined.

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ScriptValue.h"

// Makes the bridge's values of a script line's arguments as they are read. Functions
// get the given global context (the calling frame's).
struct ScriptValueMaker {
    using Value = cocoa::ScriptValue;
    std::uint64_t context = 0;

    Value Null() { return Value::Null(); }
    Value Boolean(bool value) { return Value::Boolean(value); }
    Value Number(double value) { return Value::Number(value); }
    Value String(std::string&& value) { return Value::String(std::move(value)); }
    Value Array(std::vector<Value>&& elements) { return Value::Array(std::move(elements)); }
    Value Object(const Json::Value& object);
};

cocoa::ScriptValue ScriptValueFromJson(const Json::Value& json, std::uint64_t context);
Json::Value JsonFromScriptValue(const cocoa::ScriptValue& value);
