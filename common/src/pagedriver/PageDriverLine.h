#pragma once
// One line of a page-driver script: a JSON object that is a call of an object the
// page sees, a page event, a wait, or a pause.
//   {"call":NAME,"args":[...],"frame":ADDRESS}   frame optional (the main frame)
//   {"event":NAME,...}                           the other members belong to the event
//   {"waitFor":NAME,"count":N,"timeout":S,"where":{...}}
//                                                count 1 and timeout 30 s when left out; where:
//                                                only calls whose argument INDEX (or ui member
//                                                NAME) equals the value count
//   {"sleep":MS}
// In arguments {"$function":"f"} stands for the page's function f and
// {"$undefined":true} for undefined.

#include "PageArguments.h"

#include <json/value.h>

#include <string>
#include <variant>

namespace pagedriver {

struct CallLine {
    std::string function;
    std::string frame;  // empty: the main frame
    PageArguments args;
    Json::Value fields{Json::objectValue};  // the other members of the line
};

struct EventLine {
    std::string name;
    std::string frame;
    Json::Value fields{Json::objectValue};  // the whole line
};

struct WaitForLine {
    std::string name;  // a page function, or "ui:" and a kind
    int count = 1;
    double timeoutSeconds = 30.0;
    Json::Value where{Json::objectValue};  // argument index or ui member name -> value
};

struct SleepLine {
    int milliseconds = 0;
};

using Line = std::variant<CallLine, EventLine, WaitForLine, SleepLine>;

constexpr double kMaxTimeoutSeconds = 3600.0;
constexpr int kMaxSleepMilliseconds = 600000;

// False with the reason for anything else.
bool ParseLine(const std::string& text, Line& line, std::string& error);
// Empty or only white space: skipped without complaint.
bool IsBlankLine(const std::string& text);

// The member taken out of an event's fields (null when there is none): a long text is
// then held once, as the program reads it, and not in the line as well.
Json::Value TakeMember(Json::Value& fields, const char* name);

// {"$function":"f"}: true with f.
bool IsFunctionReference(const Json::Value& value, std::string& name);
// {"$undefined":true}
bool IsUndefinedReference(const Json::Value& value);

}  // namespace pagedriver
