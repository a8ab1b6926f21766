#pragma once
// Script lines for the page's commands of the headless Windows program: a callback per
// command, the command sent with its arguments, waits for the callback.

#include "WinkestrixFolder.h"

#include <json/json.h>

#include <sstream>
#include <string>
#include <vector>

inline std::string CompactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

// The page's callback for the command's replies is the page function of the same name,
// or of the name given.
inline std::string Listen(const std::string& name, const std::string& function = "")
{
    Json::Value line;
    line["call"] = "setMessageCallback";
    line["args"].append(name);
    line["args"].append(Json::Value());
    line["args"][1]["$function"] = function.empty() ? name : function;
    return CompactJson(line) + "\n";
}

inline std::string Send(const std::string& name, const Json::Value& args = Json::Value(Json::arrayValue))
{
    Json::Value line;
    line["call"] = "sendMessage";
    line["args"].append(name);
    line["args"].append(args);
    return CompactJson(line) + "\n";
}

inline std::string Wait(const std::string& name, int count = 1, const std::string& where = "")
{
    return R"({"waitFor":")" + name + R"(","count":)" + std::to_string(count) + R"(,"timeout":120)" +
           (where.empty() ? "" : R"(,"where":)" + where) + "}\n";
}

// The script lines as made in another frame (its name or address) of the main browser.
inline std::string FromFrame(const std::string& frame, const std::string& lines)
{
    std::istringstream in(lines);
    std::string framed;
    for (std::string line; std::getline(in, line);) {
        Json::Value value;
        std::istringstream text(line);
        Json::parseFromStream(Json::CharReaderBuilder(), text, &value, nullptr);
        value["frame"] = frame;
        framed += CompactJson(value) + "\n";
    }
    return framed;
}

inline Json::Value Strings(const std::vector<std::string>& texts)
{
    Json::Value array(Json::arrayValue);
    for (const std::string& text : texts)
        array.append(text);
    return array;
}

// The argument lists the page's callback got for the command, in order.
inline std::vector<Json::Value> Replies(const PageRun& run, const std::string& name)
{
    std::vector<Json::Value> replies;
    for (const Json::Value& args : run.ArgsOf(name))
        replies.push_back(args[1]);
    return replies;
}

// The first argument of each reply, as text.
inline std::vector<std::string> FirstTexts(const std::vector<Json::Value>& replies)
{
    std::vector<std::string> texts;
    for (const Json::Value& reply : replies)
        texts.push_back(reply[0].asString());
    return texts;
}
