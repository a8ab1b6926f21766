#include "ScriptValue.h"

namespace cocoa {

const char* KindName(ScriptValue::Kind kind)
{
    switch (kind) {
    case ScriptValue::Kind::Undefined:
        return "undefined";
    case ScriptValue::Kind::Null:
        return "null";
    case ScriptValue::Kind::Boolean:
        return "boolean";
    case ScriptValue::Kind::Number:
        return "number";
    case ScriptValue::Kind::String:
        return "string";
    case ScriptValue::Kind::Array:
        return "array";
    case ScriptValue::Kind::Function:
        return "function";
    }
    return "?";
}

ScriptValue ScriptValue::Null()
{
    ScriptValue value;
    value.m_kind = Kind::Null;
    return value;
}

ScriptValue ScriptValue::Boolean(bool b)
{
    ScriptValue value;
    value.m_kind = Kind::Boolean;
    value.m_bool = b;
    return value;
}

ScriptValue ScriptValue::Number(double n)
{
    ScriptValue value;
    value.m_kind = Kind::Number;
    value.m_number = n;
    return value;
}

ScriptValue ScriptValue::String(std::string text)
{
    ScriptValue value;
    value.m_kind = Kind::String;
    value.m_text = std::move(text);
    return value;
}

ScriptValue ScriptValue::Array(std::vector<ScriptValue> elements)
{
    ScriptValue value;
    value.m_kind = Kind::Array;
    value.m_elements = std::move(elements);
    return value;
}

ScriptValue ScriptValue::Function(std::string name, std::uint64_t context)
{
    ScriptValue value;
    value.m_kind = Kind::Function;
    value.m_text = std::move(name);
    value.m_context = context;
    return value;
}

void ScriptValue::Expect(Kind kind) const
{
    if (m_kind != kind)
        throw ScriptTypeError(std::string(kind == Kind::Array ? "expected an " : "expected a ") + KindName(kind) +
                              ", got " + KindName(m_kind));
}

bool ScriptValue::AsBool() const
{
    Expect(Kind::Boolean);
    return m_bool;
}

double ScriptValue::AsNumber() const
{
    Expect(Kind::Number);
    return m_number;
}

const std::string& ScriptValue::AsString() const
{
    Expect(Kind::String);
    return m_text;
}

const std::vector<ScriptValue>& ScriptValue::Elements() const
{
    Expect(Kind::Array);
    return m_elements;
}

const std::string& ScriptValue::FunctionName() const
{
    Expect(Kind::Function);
    return m_text;
}

std::uint64_t ScriptValue::FunctionContext() const
{
    Expect(Kind::Function);
    return m_context;
}

bool ScriptValue::operator==(const ScriptValue& other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Undefined:
    case Kind::Null:
        return true;
    case Kind::Boolean:
        return m_bool == other.m_bool;
    case Kind::Number:
        return m_number == other.m_number;
    case Kind::String:
        return m_text == other.m_text;
    case Kind::Array:
        return m_elements == other.m_elements;
    case Kind::Function:
        return m_text == other.m_text && m_context == other.m_context;
    }
    return false;
}

}  // namespace cocoa
