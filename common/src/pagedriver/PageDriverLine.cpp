#include "PageDriverLine.h"

#include <json/reader.h>

#include <cmath>
#include <exception>
#include <memory>

namespace pagedriver {
namespace {

bool ReadObject(const std::string& text, Json::Value& root, std::string& error)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["rejectDupKeys"] = true;
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception&) {
        // the reader throws on nesting past its depth limit
    }
    if (!parsed) {
        error = "not JSON";
        return false;
    }
    if (!root.isObject()) {
        error = "not a JSON object";
        return false;
    }
    return true;
}

bool OptionalFrame(const Json::Value& root, std::string& frame, std::string& error)
{
    if (!root.isMember("frame"))
        return true;
    if (!root["frame"].isString()) {
        error = "\"frame\" is not a text";
        return false;
    }
    frame = root["frame"].asString();
    return true;
}

}  // namespace

bool IsBlankLine(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

bool ParseLine(const std::string& text, Line& line, std::string& error)
{
    Json::Value root;
    if (!ReadObject(text, root, error))
        return false;
    const int kinds = root.isMember("call") + root.isMember("event") + root.isMember("waitFor") + root.isMember("sleep");
    if (kinds != 1) {
        error = "a line holds exactly one of \"call\", \"event\", \"waitFor\" and \"sleep\"";
        return false;
    }
    if (root.isMember("call")) {
        CallLine call;
        if (!root["call"].isString() || root["call"].asString().empty()) {
            error = "\"call\" is not a function name";
            return false;
        }
        call.function = root["call"].asString();
        if (root.isMember("args")) {
            if (!root["args"].isArray()) {
                error = "\"args\" is not an array";
                return false;
            }
            // Moved, not copied: the arguments may be most of a long line.
            root.removeMember("args", &call.args);
        }
        if (!OptionalFrame(root, call.frame, error))
            return false;
        call.fields = std::move(root);
        line = std::move(call);
        return true;
    }
    if (root.isMember("event")) {
        EventLine event;
        if (!root["event"].isString() || root["event"].asString().empty()) {
            error = "\"event\" is not an event name";
            return false;
        }
        event.name = root["event"].asString();
        if (!OptionalFrame(root, event.frame, error))
            return false;
        event.fields = std::move(root);
        line = std::move(event);
        return true;
    }
    if (root.isMember("waitFor")) {
        WaitForLine wait;
        if (!root["waitFor"].isString() || root["waitFor"].asString().empty()) {
            error = "\"waitFor\" is not a name";
            return false;
        }
        wait.name = root["waitFor"].asString();
        if (root.isMember("count")) {
            if (!root["count"].isInt() || root["count"].asInt() < 1) {
                error = "\"count\" is not a whole number above 0";
                return false;
            }
            wait.count = root["count"].asInt();
        }
        if (root.isMember("timeout")) {
            const Json::Value& timeout = root["timeout"];
            if (!timeout.isNumeric() || !std::isfinite(timeout.asDouble()) || timeout.asDouble() <= 0 ||
                timeout.asDouble() > kMaxTimeoutSeconds) {
                error = "\"timeout\" is not a number of seconds above 0 and at most 3600";
                return false;
            }
            wait.timeoutSeconds = timeout.asDouble();
        }
        if (root.isMember("where")) {
            if (!root["where"].isObject()) {
                error = "\"where\" is not an object";
                return false;
            }
            root.removeMember("where", &wait.where);
        }
        line = std::move(wait);
        return true;
    }
    const Json::Value& sleep = root["sleep"];
    if (!sleep.isInt() || sleep.asInt() < 0 || sleep.asInt() > kMaxSleepMilliseconds) {
        error = "\"sleep\" is not a whole number of milliseconds from 0 to 600000";
        return false;
    }
    line = SleepLine{sleep.asInt()};
    return true;
}

bool IsFunctionReference(const Json::Value& value, std::string& name)
{
    if (!value.isObject() || value.size() != 1 || !value["$function"].isString())
        return false;
    name = value["$function"].asString();
    return true;
}

bool IsUndefinedReference(const Json::Value& value)
{
    return value.isObject() && value.size() == 1 && value.isMember("$undefined") && value["$undefined"].isBool() &&
           value["$undefined"].asBool();
}

}  // namespace pagedriver
