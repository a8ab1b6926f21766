#pragma once
// The arguments of a call line, held as the line's own text until a program takes
// them as its page values: a long list is then made once, in the program's form.
//
// A maker turns read values into the program's:
//   using Value = ...;
//   Value Null(); Value Boolean(bool); Value Number(double); Value String(std::string&&);
//   Value Array(std::vector<Value>&&);
//   Value Object(const Json::Value&);   // references ({"$function":...}) and plain objects

#include "PlainJson.h"

#include <json/value.h>

#include <string>
#include <utility>
#include <vector>

namespace pagedriver {

// A value of a document in the maker's form.
template <typename Maker>
typename Maker::Value MakeFromJson(const Json::Value& json, Maker& maker)
{
    switch (json.type()) {
    case Json::nullValue:
        return maker.Null();
    case Json::booleanValue:
        return maker.Boolean(json.asBool());
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
        return maker.Number(json.asDouble());
    case Json::stringValue:
        return maker.String(json.asString());
    case Json::arrayValue: {
        std::vector<typename Maker::Value> elements;
        elements.reserve(json.size());
        for (const Json::Value& element : json)
            elements.push_back(MakeFromJson(element, maker));
        return maker.Array(std::move(elements));
    }
    case Json::objectValue:
        break;
    }
    return maker.Object(json);
}

// The arguments as a document again, for whoever reads them as JSON.
struct JsonMaker {
    using Value = Json::Value;
    Value Null() { return Value(); }
    Value Boolean(bool value) { return value; }
    Value Number(double value) { return value; }
    Value String(std::string&& value) { return Value(value); }
    Value Array(std::vector<Value>&& elements)
    {
        Value array(Json::arrayValue);
        for (Value& element : elements)
            array.append(std::move(element));
        return array;
    }
    Value Object(const Json::Value& object) { return object; }
};

class PageArguments {
public:
    PageArguments() = default;  // none
    explicit PageArguments(Json::Value array);
    // The text of an array of plain JSON; false (and nothing taken) when it is not.
    static bool FromText(std::string text, PageArguments& arguments);

    std::size_t size() const;

    // The arguments in the maker's form; they are then gone from here.
    template <typename Maker>
    std::vector<typename Maker::Value> Take(Maker& maker);

private:
    std::string m_text;  // empty: held as m_array
    plainjson::ArrayLengths m_lengths;
    Json::Value m_array{Json::arrayValue};
};

template <typename Maker>
std::vector<typename Maker::Value> PageArguments::Take(Maker& maker)
{
    std::vector<typename Maker::Value> values;
    if (m_text.empty()) {
        values.reserve(m_array.size());
        for (Json::Value& argument : m_array) {
            values.push_back(MakeFromJson(argument, maker));
            argument = Json::Value();  // let go as it is made: a long line is held once
        }
        m_array = Json::Value(Json::arrayValue);
        return values;
    }
    // Checked when it was taken in: it reads.
    const std::string text = std::move(m_text);
    plainjson::ArrayLengths lengths = std::move(m_lengths);
    m_text.clear();
    m_lengths.clear();
    values.reserve(lengths.front());
    std::size_t at = 0;
    std::size_t next = 1;
    plainjson::SkipSpace(text, at);
    ++at;  // [
    plainjson::SkipSpace(text, at);
    for (std::uint32_t i = 0; i < lengths.front(); ++i) {
        typename Maker::Value value;
        plainjson::ReadValue(text, at, 1, maker, value, lengths, next, false);
        values.push_back(std::move(value));
        plainjson::SkipSpace(text, at);
        ++at;  // , or ]
        plainjson::SkipSpace(text, at);
    }
    return values;
}

}  // namespace pagedriver
