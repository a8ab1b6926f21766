#pragma once
// A model of the renderer's script engine, as much as page code and its native
// handlers use: values of every kind, objects and arrays, functions backed by native
// handlers, exceptions, and contexts with the stack of entered ones. No script text is
// run; a page's calls arrive as calls of function values. Renderer thread only.

#include "CefBase.h"
#include "CefBrowser.h"
#include "CefString.h"

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace cef {

class CefV8Value;
class CefV8Context;
using CefV8ValueList = std::vector<CefRefPtr<CefV8Value>>;

struct CefTime {
    int year = 0;
    int month = 0;
    int day_of_week = 0;
    int day_of_month = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class CefV8Exception : public virtual CefBase {
public:
    explicit CefV8Exception(const CefString& message) : m_message(message) {}
    CefString GetMessage() const { return m_message; }

private:
    CefString m_message;
};

class CefV8Handler : public virtual CefBase {
public:
    // True when handled. A non-empty exception text throws it in the page.
    virtual bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                         CefRefPtr<CefV8Value>& retval, CefString& exception) = 0;
};

class CefV8Value : public virtual CefBase {
public:
    static CefRefPtr<CefV8Value> CreateUndefined();
    static CefRefPtr<CefV8Value> CreateNull();
    static CefRefPtr<CefV8Value> CreateBool(bool value);
    static CefRefPtr<CefV8Value> CreateInt(std::int32_t value);
    static CefRefPtr<CefV8Value> CreateUInt(std::uint32_t value);
    static CefRefPtr<CefV8Value> CreateDouble(double value);
    static CefRefPtr<CefV8Value> CreateDate(const CefTime& date);
    static CefRefPtr<CefV8Value> CreateString(const CefString& value);
    static CefRefPtr<CefV8Value> CreateString(CefString&& value);  // a text handed over is not copied
    static CefRefPtr<CefV8Value> CreateObject();
    static CefRefPtr<CefV8Value> CreateArray(int length);
    // The function belongs to the current context and runs in it.
    static CefRefPtr<CefV8Value> CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler);

    bool IsValid() const { return true; }
    bool IsUndefined() const { return m_kind == Kind::Undefined; }
    bool IsNull() const { return m_kind == Kind::Null; }
    bool IsBool() const { return m_kind == Kind::Bool; }
    // Numbers are one kind, as in the engine: a whole number in the 32-bit range is an
    // int (3.0 too), one in the unsigned range a uint, and every number is a double.
    bool IsInt() const;
    bool IsUInt() const;
    bool IsDouble() const { return m_kind == Kind::Number; }
    bool IsDate() const { return m_kind == Kind::Date; }
    bool IsString() const { return m_kind == Kind::String; }
    // Arrays and functions are objects too.
    bool IsObject() const { return m_kind == Kind::Object || m_kind == Kind::Array || m_kind == Kind::Function; }
    bool IsArray() const { return m_kind == Kind::Array; }
    bool IsFunction() const { return m_kind == Kind::Function; }
    bool IsSame(CefRefPtr<CefV8Value> that) const { return that.get() == this; }

    bool GetBoolValue() const { return m_kind == Kind::Bool && m_bool; }
    std::int32_t GetIntValue() const;
    std::uint32_t GetUIntValue() const;
    double GetDoubleValue() const { return m_kind == Kind::Number ? m_number : 0.0; }
    CefTime GetDateValue() const { return held().date; }
    CefString GetStringValue() const { return m_string; }

    bool HasValue(const CefString& key) const;
    bool HasValue(int index) const;
    // Undefined when absent.
    CefRefPtr<CefV8Value> GetValue(const CefString& key) const;
    CefRefPtr<CefV8Value> GetValue(int index) const;
    bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value);
    bool SetValue(int index, CefRefPtr<CefV8Value> value);
    bool DeleteValue(const CefString& key);
    bool GetKeys(std::vector<CefString>& keys) const;
    int GetArrayLength() const { return m_kind == Kind::Array ? static_cast<int>(held().elements.size()) : 0; }

    CefString GetFunctionName() const { return m_string; }
    CefRefPtr<CefV8Handler> GetFunctionHandler() const { return held().handler; }
    // Runs the function in the context it was made in (or the current one). Gives null
    // when it threw; the exception is then kept on this function value.
    CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments);
    CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> object,
                                                     const CefV8ValueList& arguments);
    bool HasException() const { return held().exception != nullptr; }
    CefRefPtr<CefV8Exception> GetException() const { return held().exception; }
    bool ClearException();

    // Drops what the value and everything reachable from it hold (properties, elements,
    // handlers, contexts), so that the objects of a released context, which refer to
    // each other through their functions' context, can go.
    void Sever();

private:
    enum class Kind { Undefined, Null, Bool, Number, Date, String, Object, Array, Function };
    explicit CefV8Value(Kind kind) : m_kind(kind) {}
    void SeverFrom(std::set<const CefV8Value*>& seen);

    // What objects, arrays, functions and dates hold. Numbers, booleans and texts keep to
    // the value itself: a page's long list of them costs little more than its items.
    struct Held {
        CefTime date;
        std::vector<std::pair<CefString, CefRefPtr<CefV8Value>>> properties;  // in insertion order
        std::vector<CefRefPtr<CefV8Value>> elements;
        CefRefPtr<CefV8Handler> handler;
        CefRefPtr<CefV8Context> context;
        CefRefPtr<CefV8Exception> exception;
    };
    const Held& held() const;
    Held& Hold();

    Kind m_kind;
    bool m_bool = false;
    double m_number = 0.0;
    CefString m_string;  // the text, or a function's name
    std::unique_ptr<Held> m_held;
};

class CefV8Context : public virtual CefBase {
public:
    // The context on top of the calling thread's stack of entered contexts, or null.
    static CefRefPtr<CefV8Context> GetCurrentContext();
    static CefRefPtr<CefV8Context> GetEnteredContext();
    static bool InContext();

    // Made by the renderer side when a frame gets a new document.
    static CefRefPtr<CefV8Context> Create(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);

    // False once the frame's document has gone; the browser and frame are then null.
    bool IsValid() const { return m_valid; }
    CefRefPtr<CefBrowser> GetBrowser() const;
    CefRefPtr<CefFrame> GetFrame() const;
    CefRefPtr<CefV8Value> GetGlobal() const { return m_global; }
    bool Enter();
    // False unless this is the context on top of the stack.
    bool Exit();
    bool IsSame(CefRefPtr<CefV8Context> that) const { return that.get() == this; }

    // The document has gone: the context becomes invalid and lets go of its objects.
    void Invalidate();

private:
    CefV8Context() = default;
    ~CefV8Context() override;

    bool m_valid = true;
    CefRefPtr<CefBrowser> m_browser;
    CefRefPtr<CefFrame> m_frame;
    CefRefPtr<CefV8Value> m_global;
};

}  // namespace cef
