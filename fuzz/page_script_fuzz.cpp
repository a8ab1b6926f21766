// One line of a page-driver script, as both headless programs read it: the line itself,
// then its values carried into the page and back, in each program's form (and, for
// the Windows program, through the message lists between its processes).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <json/reader.h>

#include "FuzzInputFile.h"
#include "FuzzJson.h"
#include "JsonReading.h"
#include "JsonText.h"
#include "ListConversion.h"
#include "PageDriverLine.h"
#include "PageValueJson.h"
#include "ScriptValueJson.h"

using namespace winkestrix;

namespace {

enum class Form { Windows, Mac, MessageList };

// What a value becomes in the page and back: numbers as doubles, texts as the page
// holds them, plain objects kept by the Windows page only; in a message list
// everything but arrays, texts, booleans and numbers becomes null.
bool Carried(const Json::Value& sent, const Json::Value& back, Form form)
{
    std::string function;
    const bool reference = pagedriver::IsFunctionReference(sent, function) || pagedriver::IsUndefinedReference(sent);
    if (form == Form::MessageList && (reference || sent.isObject() || sent.isNull()))
        return back.isNull();
    // The Windows page holds texts as UTF-16; the macOS bridge hands them on as they are.
    const auto sameText = [form](const std::string& got, const std::string& text) {
        return got == (form == Form::Mac ? text : CefString(text).ToString());
    };
    if (reference)
        return SameJson(back, sent, std::equal_to<double>(), sameText);
    if (sent.isNumeric())
        return back.isNumeric() && back.asDouble() == sent.asDouble();
    if (sent.isString())
        return back.isString() && sameText(back.asString(), sent.asString());
    if (sent.isArray()) {
        if (!back.isArray() || back.size() != sent.size())
            return false;
        for (Json::ArrayIndex i = 0; i < sent.size(); ++i)
            if (!Carried(sent[i], back[i], form))
                return false;
        return true;
    }
    if (sent.isObject()) {
        if (form == Form::Mac)
            return back.isNull();
        if (!back.isObject())
            return false;
        // Names go through UTF-16 as texts do: broken ones may change or merge.
        for (const std::string& name : sent.getMemberNames())
            if (pagedriver::ValidUtf8(name) != name)
                return true;
        if (back.getMemberNames() != sent.getMemberNames())
            return false;
        for (const std::string& name : sent.getMemberNames())
            if (!Carried(sent[name], back[name], form))
                return false;
        return true;
    }
    return back == sent;
}

CefRefPtr<CefV8Value> PageValue(const Json::Value& json)
{
    return PageValueFromJson(json, [](const std::string& name) { return CefV8Value::CreateFunction(name, nullptr); });
}

void CheckValues(const Json::Value& values)
{
    for (const Json::Value& value : values) {
        FUZZ_CHECK(Carried(value, JsonFromPageValue(PageValue(value)), Form::Windows));
        FUZZ_CHECK(Carried(value, JsonFromScriptValue(ScriptValueFromJson(value, 1)), Form::Mac));
    }
    if (!values.isArray())
        return;
    // The page's arguments as a message carries them, and back into a page array.
    const Json::Value inPage = JsonFromPageValue(PageValue(values));
    CefRefPtr<CefListValue> list = CefListValue::Create();
    CopyV8ArrayToList(PageValue(values), list);
    CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(0);
    CopyListToV8Array(list, array);
    FUZZ_CHECK(Carried(inPage, JsonFromPageValue(array), Form::MessageList));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    pagedriver::Line line = pagedriver::SleepLine{1234};
    std::string error;
    if (!pagedriver::ParseLine(text, line, error)) {
        // Refused with a reason, and nothing of the line taken.
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(std::holds_alternative<pagedriver::SleepLine>(line) &&
                   std::get<pagedriver::SleepLine>(line).milliseconds == 1234);
        return 0;
    }
    FUZZ_CHECK(error.empty());

    Json::Value fields;
    if (auto* call = std::get_if<pagedriver::CallLine>(&line)) {
        FUZZ_CHECK(!call->function.empty());
        const std::size_t count = call->args.size();
        pagedriver::JsonMaker maker;
        Json::Value args(Json::arrayValue);
        for (Json::Value& arg : call->args.Take(maker))
            args.append(std::move(arg));
        FUZZ_CHECK(args.size() == count);
        // Arguments read from the line's text are those of the line read as a document.
        Json::Value whole;
        FUZZ_CHECK(pagedriver::ReadJsonDocument(text, whole));
        FUZZ_CHECK(SameJson(args, whole.get("args", Json::Value(Json::arrayValue)),
                            [](double a, double b) { return a == b && std::signbit(a) == std::signbit(b); },
                            std::equal_to<std::string>()));
        CheckValues(args);
        fields = call->fields;
    } else if (const auto* event = std::get_if<pagedriver::EventLine>(&line)) {
        FUZZ_CHECK(!event->name.empty());
        CheckValues(event->fields);
        fields = event->fields;
    } else if (const auto* wait = std::get_if<pagedriver::WaitForLine>(&line)) {
        FUZZ_CHECK(!wait->name.empty() && wait->count >= 1 && wait->where.isObject());
        FUZZ_CHECK(wait->timeoutSeconds > 0 && wait->timeoutSeconds <= pagedriver::kMaxTimeoutSeconds);
        CheckValues(wait->where);
    } else {
        const int ms = std::get<pagedriver::SleepLine>(line).milliseconds;
        FUZZ_CHECK(ms >= 0 && ms <= pagedriver::kMaxSleepMilliseconds);
    }

    // A line the driver writes back (as its output lines are written) reads as the same
    // line. Broken UTF-8 is written repaired, names too (two may then be one): only a
    // sound line is compared.
    if (!fields.isNull() && pagedriver::ValidUtf8(text) == text) {
        const std::string written = pagedriver::CompactJson(fields);
        FUZZ_CHECK(written.find('\n') == std::string::npos);
        pagedriver::Line again;
        std::string againError;
        FUZZ_CHECK(pagedriver::ParseLine(written, again, againError));
        FUZZ_CHECK(again.index() == line.index());
        Json::Value reread;
        Json::Reader reader;
        FUZZ_CHECK(reader.parse(written, reread, false));
        FUZZ_CHECK(SameJson(reread, fields, std::equal_to<double>(), std::equal_to<std::string>()));
    }
    return 0;
}
