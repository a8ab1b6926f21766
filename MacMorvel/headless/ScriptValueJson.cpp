/*
 * Converts page values both ways between the page driver's JSON and the bridge's ScriptValue.
 * Reading runs pagedriver::MakeFromJson over a ScriptValueMaker, whose Object step resolves the
 * tagged objects. Writing walks the value recursively and emits the same tags for undefined and
 * functions, so both survive a round trip.
 */
#include "ScriptValueJson.h"

#include "PageDriverLine.h"

using cocoa::ScriptValue;

ScriptValue ScriptValueMaker::Object(const Json::Value& object)
{
    std::string function;
    // The function tag is checked first, and a matching reference becomes a function bound to this
    // maker's context.
    if (pagedriver::IsFunctionReference(object, function))
        return ScriptValue::Function(function, context);
    if (pagedriver::IsUndefinedReference(object))
        return ScriptValue();
    // A plain object of the page: nothing the bridge reads takes one.
    return ScriptValue::Null();
}

ScriptValue ScriptValueFromJson(const Json::Value& json, std::uint64_t context)
{
    ScriptValueMaker maker{context};
    return pagedriver::MakeFromJson(json, maker);
}

Json::Value JsonFromScriptValue(const ScriptValue& value)
{
    switch (value.kind()) {
    case ScriptValue::Kind::Undefined: {
        Json::Value tag;
        tag["$undefined"] = true;
        return tag;
    }
    case ScriptValue::Kind::Null:
        return Json::Value();
    case ScriptValue::Kind::Boolean:
        return value.AsBool();
    case ScriptValue::Kind::Number: {
        // Whole numbers go out as JSON integers: 3.0 becomes 3, while 2.5 and 1e19 stay doubles.
        const double number = value.AsNumber();
        // In range first: converting a number beyond it to an integer is undefined.
        if (number > -9e18 && number < 9e18 && number == static_cast<double>(static_cast<Json::Int64>(number)))
            return Json::Value(static_cast<Json::Int64>(number));
        return number;
    }
    case ScriptValue::Kind::String:
        return value.AsString();
    case ScriptValue::Kind::Array: {
        Json::Value array(Json::arrayValue);
        for (const ScriptValue& element : value.Elements())
            array.append(JsonFromScriptValue(element));
        return array;
    }
    case ScriptValue::Kind::Function: {
        Json::Value tag;
        tag["$function"] = value.FunctionName();
        return tag;
    }
    }
    return Json::Value();
}
