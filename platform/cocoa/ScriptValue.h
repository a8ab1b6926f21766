#pragma once
// A JavaScript value as the script bridge hands it over: undefined, null, boolean,
// number, string, array, or a function of some page's global context.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace cocoa {

// A value of another kind than the one asked for.
class ScriptTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScriptValue {
public:
    enum class Kind { Undefined, Null, Boolean, Number, String, Array, Function };

    ScriptValue() {}  // undefined
    ScriptValue(const ScriptValue& other);
    ScriptValue& operator=(const ScriptValue& other);
    ScriptValue(ScriptValue&& other) noexcept;  // leaves other undefined
    ScriptValue& operator=(ScriptValue&& other) noexcept;
    ~ScriptValue();
    static ScriptValue Null();
    static ScriptValue Boolean(bool value);
    static ScriptValue Number(double value);
    static ScriptValue String(std::string value);
    static ScriptValue Array(std::vector<ScriptValue> elements);
    // context: the global context (window object) the function belongs to.
    static ScriptValue Function(std::string name, std::uint64_t context);

    Kind kind() const { return m_kind; }
    bool IsUndefined() const { return m_kind == Kind::Undefined; }
    bool IsFunction() const { return m_kind == Kind::Function; }

    // Each throws ScriptTypeError for a value of another kind.
    bool AsBool() const;
    double AsNumber() const;
    const std::string& AsString() const;
    const std::vector<ScriptValue>& Elements() const;
    const std::string& FunctionName() const;
    std::uint64_t FunctionContext() const;

    bool operator==(const ScriptValue& other) const;
    bool operator!=(const ScriptValue& other) const { return !(*this == other); }

private:
    // What strings, arrays and functions hold. Numbers and booleans keep to the value
    // itself: a page's long list of numbers costs little more than the numbers.
    struct Held {
        std::string text;  // string, or the function's name
        std::vector<ScriptValue> elements;
        std::uint64_t context = 0;
    };

    void Expect(Kind kind) const;
    bool HoldsMore() const { return m_kind == Kind::String || m_kind == Kind::Array || m_kind == Kind::Function; }
    const Held& held() const;
    static ScriptValue Holding(Kind kind, Held held);

    Kind m_kind = Kind::Undefined;
    bool m_bool = false;
    union {
        double m_number = 0.0;
        Held* m_held;  // owned, for the kinds that hold more
    };
};

const char* KindName(ScriptValue::Kind kind);

}  // namespace cocoa
