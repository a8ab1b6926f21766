#pragma once
// Page values between the page driver's JSON and the page: numbers as the engine holds
// them (a whole number in range is an int), {"$function":"f"} a function of the page,
// {"$undefined":true} undefined. Renderer thread, inside the page's context.

#include "PlatformNames.h"

#include <json/value.h>

#include <functional>
#include <string>

namespace winkestrix {

using PageFunctionMaker = std::function<CefRefPtr<CefV8Value>(const std::string& name)>;

CefRefPtr<CefV8Value> PageValueFromJson(const Json::Value& json, const PageFunctionMaker& makeFunction);
// Undefined and functions come back in their reference forms.
Json::Value JsonFromPageValue(CefRefPtr<CefV8Value> value);
Json::Value JsonFromPageValues(const CefV8ValueList& values);

}  // namespace winkestrix
