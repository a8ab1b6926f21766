/*
 * Parses a text as exactly one JSON value with jsoncpp, rejecting repeated member names and any
 * text after the value, and turns every failure, whether returned or thrown, into false.
 */
#include "JsonReading.h"

#include <json/reader.h>

#include <exception>
#include <memory>

namespace pagedriver {

bool ReadJsonDocument(const std::string& text, Json::Value& root)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["rejectDupKeys"] = true;
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        return reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
    } catch (const std::exception&) {
        // the reader throws on nesting past its depth limit
        return false;
    }
}

}  // namespace pagedriver
