/*
 * Implements the value and context model. Each value keeps its kind, bool, number and text inline,
 * and allocates the Held block only when it needs properties, elements, a handler, a context, a
 * date or an exception. Contexts push themselves onto a per-thread stack in Enter and pop in Exit.
 * A function records the current context when it is made, and ExecuteFunction enters that context
 * around the native handler call. Invalidate and Sever break the reference cycles between a
 * context's global object and the functions that point back at the context.
 */
#include "CefV8.h"

#include "CefBrowser.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cef {
namespace {

// Each thread has its own stack of entered contexts, and the top one is the current context.
thread_local std::vector<CefRefPtr<CefV8Context>> t_entered;

// isfinite is needed because floor(infinity) equals infinity. So 3.0 is whole, while 3.5, NaN and
// infinity are not.
bool IsWhole(double value) { return std::isfinite(value) && std::floor(value) == value; }

}  // namespace

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() { return new CefV8Value(Kind::Undefined); }
CefRefPtr<CefV8Value> CefV8Value::CreateNull() { return new CefV8Value(Kind::Null); }

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value)
{
    CefRefPtr<CefV8Value> made = new CefV8Value(Kind::Bool);
    made->m_bool = value;
    return made;
}

// Every int32 and uint32 fits a double exactly, so IsInt, IsUInt and the getters give the stored
// value back unchanged.
CefRefPtr<CefV8Value> CefV8Value::CreateInt(std::int32_t value) { return CreateDouble(value); }
CefRefPtr<CefV8Value> CefV8Value::CreateUInt(std::uint32_t value) { return CreateDouble(value); }

CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value)
{
    CefRefPtr<CefV8Value> made = new CefV8Value(Kind::Number);
    made->m_number = value;
    return made;
}

CefRefPtr<CefV8Value> CefV8Value::CreateDate(const CefTime& date)
{
    CefRefPtr<CefV8Value> made = new CefV8Value(Kind::Date);
    made->Hold().date = date;
    return made;
}

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value)
{
    return CreateString(CefString(value));
}

CefRefPtr<CefV8Value> CefV8Value::CreateString(CefString&& value)
{
    CefRefPtr<CefV8Value> made = new CefV8Value(Kind::String);
    made->m_string = std::move(value);
    return made;
}

CefRefPtr<CefV8Value> CefV8Value::CreateObject() { return new CefV8Value(Kind::Object); }

CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length)
{
    CefRefPtr<CefV8Value> made = new CefV8Value(Kind::Array);
    // A length of zero or less yields an empty array.
    for (int i = 0; i < length; ++i)
        made->Hold().elements.push_back(CreateUndefined());
    return made;
}

CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler)
{
    CefRefPtr<CefV8Value> made = new CefV8Value(Kind::Function);
    made->m_string = name;
    made->Hold().handler = handler;
    // This is null when no context is entered; ExecuteFunction then falls back to whichever
    // context is current at call time.
    made->Hold().context = CefV8Context::GetCurrentContext();
    return made;
}

const CefV8Value::Held& CefV8Value::held() const
{
    static const Held nothing;
    // Readers get a shared empty block, so a const read never allocates. Only Hold allocates, on
    // first write.
    return m_held ? *m_held : nothing;
}

CefV8Value::Held& CefV8Value::Hold()
{
    if (!m_held)
        m_held = std::make_unique<Held>();
    return *m_held;
}

bool CefV8Value::IsInt() const
{
    // 3.0 and -5.0 pass. 2147483648.0 is out of range, and -0.0 is excluded by its sign bit even
    // though it equals zero.
    return m_kind == Kind::Number && IsWhole(m_number) && m_number >= std::numeric_limits<std::int32_t>::min() &&
           m_number <= std::numeric_limits<std::int32_t>::max() && !(m_number == 0.0 && std::signbit(m_number));
}

bool CefV8Value::IsUInt() const
{
    // The sign-bit test excludes -0.0, which passes the >= 0.0 test; 4294967295.0 is still
    // accepted.
    return m_kind == Kind::Number && IsWhole(m_number) && m_number >= 0.0 &&
           m_number <= std::numeric_limits<std::uint32_t>::max() && !std::signbit(m_number);
}

// A number that fails the test gives 0, not a truncation: 3.5 yields 0.
std::int32_t CefV8Value::GetIntValue() const { return IsInt() ? static_cast<std::int32_t>(m_number) : 0; }
std::uint32_t CefV8Value::GetUIntValue() const { return IsUInt() ? static_cast<std::uint32_t>(m_number) : 0; }

bool CefV8Value::HasValue(const CefString& key) const
{
    const auto& properties = held().properties;
    // This is a linear scan and applies to any kind; a value without a Held block has no
    // properties.
    return std::any_of(properties.begin(), properties.end(), [&](const auto& p) { return p.first == key; });
}

bool CefV8Value::HasValue(int index) const
{
    return m_kind == Kind::Array && index >= 0 && index < static_cast<int>(held().elements.size());
}

CefRefPtr<CefV8Value> CefV8Value::GetValue(const CefString& key) const
{
    for (const auto& [name, value] : held().properties)
        if (name == key)
            return value;
    return CreateUndefined();
}

CefRefPtr<CefV8Value> CefV8Value::GetValue(int index) const
{
    return HasValue(index) ? held().elements[static_cast<std::size_t>(index)] : CreateUndefined();
}

bool CefV8Value::SetValue(const CefString& key, CefRefPtr<CefV8Value> value)
{
    // A key already present is replaced in place, so it keeps its position in the insertion order.
    if (!IsObject() || !value)
        return false;
    auto& properties = Hold().properties;
    for (auto& [name, kept] : properties)
        if (name == key) {
            kept = value;
            return true;
        }
    properties.emplace_back(key, value);
    return true;
}

bool CefV8Value::SetValue(int index, CefRefPtr<CefV8Value> value)
{
    if (m_kind != Kind::Array || index < 0 || !value)
        return false;
    auto& elements = Hold().elements;
    // Writing past the end pads with undefined: setting index 5 on an array of length 2 gives
    // length 6, with indices 2 to 4 undefined.
    while (static_cast<int>(elements.size()) <= index)
        elements.push_back(CreateUndefined());
    elements[static_cast<std::size_t>(index)] = value;
    return true;
}

bool CefV8Value::DeleteValue(const CefString& key)
{
    // Returns true only when a property was actually removed.
    if (!m_held)
        return false;
    auto& properties = m_held->properties;
    const auto before = properties.size();
    properties.erase(std::remove_if(properties.begin(), properties.end(), [&](const auto& p) { return p.first == key; }),
                     properties.end());
    return properties.size() != before;
}

bool CefV8Value::GetKeys(std::vector<CefString>& keys) const
{
    if (!IsObject())
        return false;
    // The keys are appended to whatever the vector already holds.
    for (const auto& property : held().properties)
        keys.push_back(property.first);
    return true;
}

CefRefPtr<CefV8Value> CefV8Value::ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments)
{
    CefRefPtr<CefV8Context> context = held().context ? held().context : CefV8Context::GetCurrentContext();
    return ExecuteFunctionWithContext(context, object, arguments);
}

CefRefPtr<CefV8Value> CefV8Value::ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                             CefRefPtr<CefV8Value> object,
                                                             const CefV8ValueList& arguments)
{
    // The previous exception is cleared first, so HasException reflects only this call.
    ClearException();
    if (!IsFunction())
        return nullptr;
    // A null context is allowed: the handler then runs without entering any context, and the
    // receiver is the given object or null.
    if (context && !context->IsValid()) {
        Hold().exception = new CefV8Exception("the function's context has gone");
        return nullptr;
    }
    CefRefPtr<CefV8Value> result;
    CefString exception;
    bool handled = false;
    if (held().handler) {
        CefRefPtr<CefV8Value> self(this);  // the handler may drop the last other reference
        CefRefPtr<CefV8Handler> handler = held().handler;
        if (context)
            context->Enter();
        // Without an explicit object, the receiver is the context's global object.
        const CefRefPtr<CefV8Value> receiver = object ? object : (context ? context->GetGlobal() : nullptr);
        handled = handler->Execute(m_string, receiver, arguments, result, exception);
        if (context)
            context->Exit();
    }
    // Exception text takes precedence, even if the handler also returned true with a result.
    if (!exception.empty()) {
        Hold().exception = new CefV8Exception(exception);
        return nullptr;
    }
    // An unhandled call or a null result yields undefined.
    return handled && result ? result : CreateUndefined();
}

bool CefV8Value::ClearException()
{
    if (m_held)
        m_held->exception = nullptr;
    return true;
}

void CefV8Value::Sever()
{
    std::set<const CefV8Value*> seen;
    SeverFrom(seen);
}

void CefV8Value::SeverFrom(std::set<const CefV8Value*>& seen)
{
    // The seen set stops cycles and values shared in several places from being visited twice. The
    // Held block itself is kept, so the date and any exception survive.
    if (!seen.insert(this).second || !m_held)
        return;
    // The children are moved out before recursing, so a child that points back finds this value
    // already emptied and marked as seen.
    const auto properties = std::move(m_held->properties);
    const auto elements = std::move(m_held->elements);
    m_held->properties.clear();
    m_held->elements.clear();
    m_held->handler = nullptr;
    m_held->context = nullptr;
    for (const auto& property : properties)
        property.second->SeverFrom(seen);
    for (const auto& element : elements)
        element->SeverFrom(seen);
}

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() { return t_entered.empty() ? nullptr : t_entered.back(); }
CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() { return GetCurrentContext(); }
bool CefV8Context::InContext() { return !t_entered.empty(); }

CefRefPtr<CefV8Context> CefV8Context::Create(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
{
    CefRefPtr<CefV8Context> context = new CefV8Context;
    context->m_browser = browser;
    context->m_frame = frame;
    // Each context gets a fresh, empty global object.
    context->m_global = CefV8Value::CreateObject();
    return context;
}

CefV8Context::~CefV8Context() = default;
CefRefPtr<CefBrowser> CefV8Context::GetBrowser() const { return m_browser; }
CefRefPtr<CefFrame> CefV8Context::GetFrame() const { return m_frame; }

bool CefV8Context::Enter()
{
    if (!m_valid)
        return false;
    // Entering is allowed to nest, including the same context twice, and each Enter needs its own
    // Exit.
    t_entered.push_back(this);
    return true;
}

bool CefV8Context::Exit()
{
    if (t_entered.empty() || t_entered.back().get() != this)
        return false;
    t_entered.pop_back();
    return true;
}

void CefV8Context::Invalidate()
{
    m_valid = false;
    // Moving the global out makes GetGlobal return null from now on. Sever then releases the
    // object graph, including functions that refer back to this context.
    CefRefPtr<CefV8Value> global = std::move(m_global);
    m_browser = nullptr;
    m_frame = nullptr;
    if (global)
        global->Sever();
}

}  // namespace cef
