/*
 * Turns page values and message arguments into short texts that tests can compare as plain
 * strings. Three Describe overloads cover V8 values, CEF argument lists and handler argument
 * vectors, and the list and array forms recurse into nested entries. PageFunction uses the vector
 * form to log each call as "label(...)". Its Calls method copies the log under the same mutex, so
 * a test thread can read it while a page thread is still calling.
 */
#pragma once
// Page values as short texts for assertions, and a page function that records its calls.

#include "PlatformNames.h"

#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace winkestrix::testing {

// A null pointer is described as "(none)", unlike a page null. The checks run in a fixed order,
// and the first one that matches decides the text.
inline std::string Describe(CefRefPtr<CefV8Value> value)
{
    if (!value)
        return "(none)";
    if (value->IsUndefined())
        return "undefined";
    if (value->IsNull())
        return "null";
    if (value->IsBool())
        return value->GetBoolValue() ? "true" : "false";
    if (value->IsInt())
        return std::to_string(value->GetIntValue());
    if (value->IsDouble()) {
        std::string text = std::to_string(value->GetDoubleValue());
        // to_string always prints six decimals, and the trailing zeros are cut: 2.5 gives
        // "2.500000", then "2.5". A whole value keeps its point, so 3.0 gives "3.".
        text.erase(text.find_last_not_of('0') + 1);
        return text;
    }
    if (value->IsString())
        return "\"" + value->GetStringValue().ToString() + "\"";
    if (value->IsArray()) {
        std::string text = "[";
        for (int i = 0; i < value->GetArrayLength(); ++i)
            text += (i ? "," : "") + Describe(value->GetValue(i));
        return text + "]";
    }
    if (value->IsFunction())
        return "function";
    // Any value that matches none of the checks above, such as an object or a date, is written as
    // "{}".
    return "{}";
}

// Message arguments by type: an int as 3, a double always with a point (3.0).
inline std::string Describe(CefRefPtr<CefListValue> list)
{
    std::string text = "[";
    for (std::size_t i = 0; i < list->GetSize(); ++i) {
        text += i ? "," : "";
        switch (list->GetType(i)) {
        case VTYPE_NULL:
            text += "null";
            break;
        case VTYPE_BOOL:
            text += list->GetBool(i) ? "true" : "false";
            break;
        case VTYPE_INT:
            text += std::to_string(list->GetInt(i));
            break;
        case VTYPE_DOUBLE: {
            std::ostringstream number;
            number << list->GetDouble(i);
            // The stream prints 3.0 as "3", so ".0" is added to keep it apart from an int. A form
            // with a point or an exponent, such as "2.5" or "3e+09", is left as it is.
            text += number.str().find_first_of(".e") == std::string::npos ? number.str() + ".0" : number.str();
            break;
        }
        case VTYPE_STRING:
            text += "\"" + list->GetString(i).ToString() + "\"";
            break;
        case VTYPE_LIST:
            text += Describe(list->GetList(i));
            break;
        // Binary and dictionary entries, and any other type, show as "<other>" rather than failing
        // the test.
        default:
            text += "<other>";
        }
    }
    return text + "]";
}

// Returns no brackets, so Execute can wrap the text as "label(a,b)".
inline std::string Describe(const CefV8ValueList& values)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + Describe(values[i]);
    return text;
}

// A function of the page: records each call as "label(arguments)" and answers with what
// the test gives (undefined when nothing), or throws the given text.
class PageFunction : public CefV8Handler {
public:
    // With no answer given, retval is left unset. A non-empty throws text takes precedence over
    // any answer.
    explicit PageFunction(std::string label, std::function<CefRefPtr<CefV8Value>()> answer = nullptr,
                          std::string throws = "")
        : m_label(std::move(label)), m_answer(std::move(answer)), m_throws(std::move(throws))
    {
    }
    bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString& exception) override
    {
        {
            // The lock covers only the logging, so the answer callback runs unlocked.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(m_label + "(" + Describe(arguments) + ")");
        }
        if (!m_throws.empty())
            exception = m_throws;
        else if (m_answer)
            retval = m_answer();
        // Returns true even when throwing, so the exception text is reported as a handled call.
        return true;
    }
    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns a copy, so the caller's vector cannot change while later calls are recorded.
        return m_calls;
    }

private:
    std::string m_label;
    std::function<CefRefPtr<CefV8Value>()> m_answer;
    std::string m_throws;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

}  // namespace winkestrix::testing
