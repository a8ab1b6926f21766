#pragma once
// Page values between the page driver's JSON and the page: numbers as the engine holds
// them (a whole number in range is an int), {"$function":"f"} a function of the page,
// {"$undefined":true} undefined. Renderer thread, inside the page's context.

#include "PlatformNames.h"

#include <json/value.h>

#include <functional>
#include <string>
#include <vector>

namespace winkestrix {

using PageFunctionMaker = std::function<CefRefPtr<CefV8Value>(const std::string& name)>;

// Makes the page's values of a script line's arguments as they are read.
struct PageValueMaker {
    using Value = CefRefPtr<CefV8Value>;
    PageFunctionMaker makeFunction;

    Value Null() { return CefV8Value::CreateNull(); }
    Value Boolean(bool value) { return CefV8Value::CreateBool(value); }
    Value Number(double value) { return CefV8Value::CreateDouble(value); }
    Value String(std::string&& value) { return CefV8Value::CreateString(value); }
    Value Array(std::vector<Value>&& elements);
    Value Object(const Json::Value& object);
};

CefRefPtr<CefV8Value> PageValueFromJson(const Json::Value& json, const PageFunctionMaker& makeFunction);
// Undefined and functions come back in their reference forms.
Json::Value JsonFromPageValue(CefRefPtr<CefV8Value> value);
Json::Value JsonFromPageValues(const CefV8ValueList& values);

}  // namespace winkestrix
