/*
 * Turns parsed backend replies into the texts the shells hand on, and parses reply text so that a
 * bad or too deeply nested input gives false and a null value instead of an exception or a partly
 * built value.
 */
#include "ReplyJson.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>

std::string reply_member_text(const Json::Value& member)
{
    switch (member.type()) {
    case Json::nullValue:
        return std::string();
    case Json::stringValue:
        return member.asString();
    case Json::booleanValue:
        return member.asBool() ? "true" : "false";
    default:
        break;
    }
    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    compact["emitUTF8"] = true;
    compact["precision"] = 15;
    return Json::writeString(compact, member);
}

bool reply_result_list(const Json::Value& reply, std::vector<std::string>& list)
{
    // A reply that is not an object, or whose "result" is missing or not an array, adds nothing to
    // `list`.
    if (!reply.isObject() || !reply["result"].isArray())
        return false;
    for (const Json::Value& element : reply["result"])
        list.push_back(reply_member_text(element));
    return true;
}

bool parse_reply_json(const std::string& text, Json::Value& value)
{
    Json::Value parsed;
    bool parsed_whole = false;
    try {
        Json::Reader reader;
        // The false argument means comments in the text are not kept on the parsed value.
        parsed_whole = reader.parse(text, parsed, false);
    } catch (const std::exception&) {
        // the reader throws on nesting past its depth limit
        parsed_whole = false;
    }
    // A failed parse leaves a half-built value behind: hand on none of it.
    value = parsed_whole ? std::move(parsed) : Json::Value();
    return parsed_whole;
}
