/*
 * Converts values between the page driver's JSON and the page's script values, in both directions.
 * PageValueFromJson hands a PageValueMaker to pagedriver::MakeFromJson, which builds the value
 * through the maker. Object spots the function and undefined reference forms and recurses through
 * PageValueFromJson for members. JsonFromPageValue walks a page value the other way and writes
 * undefined and functions back as reference objects.
 */
#include "PageValueJson.h"

#include "PageDriverLine.h"

#include <cmath>
#include <limits>

namespace winkestrix {

CefRefPtr<CefV8Value> PageValueMaker::Array(std::vector<Value>&& elements)
{
    // Filled as it goes: made at its length, it would first hold an undefined value per element.
    CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(0);
    for (std::size_t i = 0; i < elements.size(); ++i)
        array->SetValue(static_cast<int>(i), std::move(elements[i]));
    return array;
}

CefRefPtr<CefV8Value> PageValueMaker::Object(const Json::Value& object)
{
    std::string name;
    // Reference forms are tested before the plain-object case, so {"$function":"f"} becomes
    // whatever page function makeFunction gives for "f".
    if (pagedriver::IsFunctionReference(object, name))
        return makeFunction(name);
    if (pagedriver::IsUndefinedReference(object))
        return CefV8Value::CreateUndefined();
    CefRefPtr<CefV8Value> made = CefV8Value::CreateObject();
    for (const std::string& member : object.getMemberNames())
        made->SetValue(member, PageValueFromJson(object[member], makeFunction));
    return made;
}

CefRefPtr<CefV8Value> PageValueFromJson(const Json::Value& json, const PageFunctionMaker& makeFunction)
{
    PageValueMaker maker{makeFunction};
    return pagedriver::MakeFromJson(json, maker);
}

Json::Value JsonFromPageValue(CefRefPtr<CefV8Value> value)
{
    // A null handle reads as undefined, so both give {"$undefined":true}.
    if (!value || value->IsUndefined()) {
        Json::Value undefined(Json::objectValue);
        undefined["$undefined"] = true;
        return undefined;
    }
    if (value->IsNull())
        return Json::Value();
    if (value->IsBool())
        return value->GetBoolValue();
    // Tried before the double case, so a whole number held as an int, such as 3, stays an integer
    // in the JSON.
    if (value->IsInt())
        return value->GetIntValue();
    if (value->IsDouble()) {
        const double number = value->GetDoubleValue();
        // NaN and the infinities have no JSON form and come back as null.
        return std::isfinite(number) ? Json::Value(number) : Json::Value();
    }
    if (value->IsString())
        return value->GetStringValue().ToString();
    // Checked ahead of the object fallback, which would otherwise list a function's keys.
    if (value->IsFunction()) {
        Json::Value function(Json::objectValue);
        function["$function"] = value->GetFunctionName().ToString();
        return function;
    }
    if (value->IsArray()) {
        Json::Value array(Json::arrayValue);
        for (int i = 0; i < value->GetArrayLength(); ++i)
            array.append(JsonFromPageValue(value->GetValue(i)));
        return array;
    }
    Json::Value object(Json::objectValue);
    std::vector<CefString> keys;
    value->GetKeys(keys);
    for (const CefString& key : keys)
        object[key.ToString()] = JsonFromPageValue(value->GetValue(key));
    return object;
}

Json::Value JsonFromPageValues(const CefV8ValueList& values)
{
    Json::Value array(Json::arrayValue);
    for (const auto& value : values)
        array.append(JsonFromPageValue(value));
    return array;
}

}  // namespace winkestrix
