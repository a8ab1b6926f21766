/*
 * Implements a tagged value whose kind field decides which union member is live: numbers keep the
 * double inline, while strings, arrays and functions own a heap Held reached through m_held.
 * Copying deep-copies the Held, moving steals the pointer and resets the source to undefined, and
 * the destructor frees the Held only for those kinds. Factories start from an undefined value and
 * set the kind, and every accessor checks the kind through Expect before reading.
 */
#include "ScriptValue.h"

#include <new>
#include <utility>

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
    // Reached only for a value outside the enumerators.
    return "?";
}

ScriptValue::ScriptValue(const ScriptValue& other) : m_kind(other.m_kind), m_bool(other.m_bool)
{
    // HoldsMore reads m_kind, already copied from other, so it picks the member other has live; a
    // copied array copies each element in turn.
    if (HoldsMore())
        m_held = new Held(*other.m_held);
    else
        m_number = other.m_number;
}

ScriptValue::ScriptValue(ScriptValue&& other) noexcept : m_kind(other.m_kind), m_bool(other.m_bool)
{
    if (HoldsMore())
        m_held = other.m_held;
    else
        m_number = other.m_number;
    // Resetting other's kind makes its destructor skip the delete, so the moved Held keeps a
    // single owner.
    other.m_kind = Kind::Undefined;
    other.m_number = 0.0;
}

ScriptValue& ScriptValue::operator=(const ScriptValue& other)
{
    // The copy is made first and then move-assigned, so the old Held is released only after the
    // copy exists and a throwing copy leaves this value unchanged.
    if (this != &other)
        *this = ScriptValue(other);
    return *this;
}

ScriptValue& ScriptValue::operator=(ScriptValue&& other) noexcept
{
    if (this != &other) {
        // Ends this value, freeing any Held, then rebuilds it in place with the move constructor.
        this->~ScriptValue();
        new (this) ScriptValue(std::move(other));
    }
    return *this;
}

ScriptValue::~ScriptValue()
{
    if (HoldsMore())
        delete m_held;
}

const ScriptValue::Held& ScriptValue::held() const
{
    return *m_held;
}

ScriptValue ScriptValue::Holding(Kind kind, Held held)
{
    ScriptValue value;
    value.m_held = new Held(std::move(held));
    value.m_kind = kind;
    return value;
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
    return Holding(Kind::String, Held{std::move(text), {}, 0});
}

ScriptValue ScriptValue::Array(std::vector<ScriptValue> elements)
{
    return Holding(Kind::Array, Held{{}, std::move(elements), 0});
}

ScriptValue ScriptValue::Function(std::string name, std::uint64_t context)
{
    return Holding(Kind::Function, Held{std::move(name), {}, context});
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
    return held().text;
}

const std::vector<ScriptValue>& ScriptValue::Elements() const
{
    Expect(Kind::Array);
    return held().elements;
}

const std::string& ScriptValue::FunctionName() const
{
    Expect(Kind::Function);
    return held().text;
}

std::uint64_t ScriptValue::FunctionContext() const
{
    Expect(Kind::Function);
    return held().context;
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
        // Compared as doubles, so NaN never equals itself and 0.0 equals -0.0.
        return m_number == other.m_number;
    case Kind::String:
        return held().text == other.held().text;
    case Kind::Array:
        // Element by element, recursing into this operator for nested arrays.
        return held().elements == other.held().elements;
    case Kind::Function:
        // Functions are equal only with the same name and the same context.
        return held().text == other.held().text && held().context == other.held().context;
    }
    return false;
}

}  // namespace cocoa
