/*
 * Turns one script line into a Line variant, checking the members each kind needs and reporting a
 * reason when a check fails. A call whose args member is a plain array takes a shorter path.
 * FindPlainArgs finds the array's text, the rest of the line is read with "[]" in its place, and
 * the arguments stay as text inside PageArguments. Any other line is read whole with
 * ReadJsonDocument.
 */
#include "PageDriverLine.h"

#include "JsonReading.h"
#include "PlainJson.h"

#include <cmath>

namespace pagedriver {
namespace {

bool ReadObject(const std::string& text, Json::Value& root, std::string& error)
{
    if (!ReadJsonDocument(text, root)) {
        error = "not JSON";
        return false;
    }
    if (!root.isObject()) {
        error = "not a JSON object";
        return false;
    }
    return true;
}

// Where the value of the line's "args" lies, when the line is a plain object that names it once.
bool FindPlainArgs(const std::string& text, std::size_t& start, std::size_t& end)
{
    std::size_t at = 0;
    plainjson::SkipSpace(text, at);
    // Only a top-level object is scanned, and its members are stepped over without building any
    // values.
    if (at >= text.size() || text[at++] != '{')
        return false;
    bool found = false;
    for (;;) {
        plainjson::SkipSpace(text, at);
        std::string name;
        if (!plainjson::ReadString(text, at, name))
            return false;
        plainjson::SkipSpace(text, at);
        if (at >= text.size() || text[at++] != ':')
            return false;
        plainjson::SkipSpace(text, at);
        const std::size_t valueStart = at;
        if (!plainjson::SkipValue(text, at, 1))
            return false;
        if (name == "args") {
            // A repeated "args" leaves this path; the whole-line read then rejects the duplicate.
            if (found)
                return false;
            found = true;
            start = valueStart;
            end = at;
        }
        plainjson::SkipSpace(text, at);
        if (at >= text.size())
            return false;
        const char after = text[at++];
        if (after == '}')
            break;
        if (after != ',')
            return false;
    }
    plainjson::SkipSpace(text, at);
    // Text after the closing brace, or a line without "args", also sends the line to the
    // whole-line read.
    return found && at == text.size();
}

// A call whose arguments are plain JSON: the arguments stay text, the rest is read as a
// document. False when the line is anything else; the whole line is then read as one.
bool ReadPlainCall(const std::string& text, Json::Value& root, PageArguments& args)
{
    std::size_t start = 0;
    std::size_t end = 0;
    // Only an array value qualifies here, so "args":5 takes the whole-line read and fails there as
    // not an array.
    if (!FindPlainArgs(text, start, end) || text[start] != '[')
        return false;
    Json::Value rest;
    // For {"call":"f","args":[1,2]} the text read is {"call":"f","args":[]}, so the other members
    // are checked as usual while the arguments are never built into a document.
    if (!ReadJsonDocument(text.substr(0, start) + "[]" + text.substr(end), rest) || !rest.isObject() ||
        !rest.isMember("call"))
        return false;
    // Every failure here leaves root unchanged, so ParseLine falls back to reading the whole line.
    if (!PageArguments::FromText(text.substr(start, end - start), args))
        return false;
    root = std::move(rest);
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
    PageArguments plainArgs;
    const bool plain = ReadPlainCall(text, root, plainArgs);
    if (!plain && !ReadObject(text, root, error))
        return false;
    // Each isMember adds 0 or 1, so kinds is the number of the four line kinds the line names.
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
            // On the shorter path this check sees the "[]" left in place of the arguments, which
            // passes.
            if (!root["args"].isArray()) {
                error = "\"args\" is not an array";
                return false;
            }
            if (plain) {
                call.args = std::move(plainArgs);
                // The placeholder is removed, so fields holds no "args" member on either path.
                root.removeMember("args");
            } else {
                // Moved, not copied: the arguments may be most of a long line.
                Json::Value args;
                root.removeMember("args", &args);
                call.args = PageArguments(std::move(args));
            }
        }
        if (!OptionalFrame(root, call.frame, error))
            return false;
        // fields keeps every member still in root, "call" and "frame" included.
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
            // Fractions and values beyond int's range fail isInt.
            if (!root["count"].isInt() || root["count"].asInt() < 1) {
                error = "\"count\" is not a whole number above 0";
                return false;
            }
            wait.count = root["count"].asInt();
        }
        if (root.isMember("timeout")) {
            const Json::Value& timeout = root["timeout"];
            // Any JSON number from just above 0 up to 3600 is accepted, fractions included.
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
            // The "where" object is moved out rather than copied; any other members of a wait line
            // are not kept.
            root.removeMember("where", &wait.where);
        }
        line = std::move(wait);
        return true;
    }
    // Reaching this point means the line names only "sleep", because kinds is 1 and the other
    // three kinds have returned.
    const Json::Value& sleep = root["sleep"];
    if (!sleep.isInt() || sleep.asInt() < 0 || sleep.asInt() > kMaxSleepMilliseconds) {
        error = "\"sleep\" is not a whole number of milliseconds from 0 to 600000";
        return false;
    }
    line = SleepLine{sleep.asInt()};
    return true;
}

Json::Value TakeMember(Json::Value& fields, const char* name)
{
    Json::Value member;
    // When fields is not an object it is left alone, and the result is null.
    if (fields.isObject())
        fields.removeMember(name, &member);
    return member;
}

bool IsFunctionReference(const Json::Value& value, std::string& name)
{
    // A size of 1 rules out extra members. Reading a missing "$function" from a const value gives
    // null, which fails isString.
    if (!value.isObject() || value.size() != 1 || !value["$function"].isString())
        return false;
    name = value["$function"].asString();
    return true;
}

bool IsUndefinedReference(const Json::Value& value)
{
    // {"$undefined":false}, or an "$undefined" member that is not a bool, is not a reference.
    return value.isObject() && value.size() == 1 && value.isMember("$undefined") && value["$undefined"].isBool() &&
           value["$undefined"].asBool();
}

}  // namespace pagedriver
