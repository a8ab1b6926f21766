/*
 * Checks the text of an argument array once, when it arrives, and keeps both the text and its
 * recorded array lengths so that Take can build the values later; otherwise the arguments are held
 * as a jsoncpp array.
 */
#include "PageArguments.h"

namespace pagedriver {
namespace {

// Makes nothing: what reading the text to check it needs.
struct CheckingMaker {
    struct Value {};
    Value Null() { return {}; }
    Value Boolean(bool) { return {}; }
    Value Number(double) { return {}; }
    Value String(std::string&&) { return {}; }
    Value Array(std::vector<Value>&&) { return {}; }
    Value Object(const Json::Value&) { return {}; }
};

}  // namespace

PageArguments::PageArguments(Json::Value array) : m_array(std::move(array)) {}

bool PageArguments::FromText(std::string text, PageArguments& arguments)
{
    std::size_t at = 0;
    plainjson::SkipSpace(text, at);
    if (at >= text.size() || text[at] != '[')
        return false;
    // CheckingMaker builds nothing, so this pass only checks the text and fills in the lengths.
    CheckingMaker maker;
    CheckingMaker::Value ignored;
    plainjson::ArrayLengths lengths;
    std::size_t next = 0;
    if (!plainjson::ReadValue(text, at, 0, maker, ignored, lengths, next, true))
        return false;
    plainjson::SkipSpace(text, at);
    if (at != text.size())
        return false;
    // The text is moved in only after every check has passed, so on failure arguments is left as
    // it was.
    arguments.m_text = std::move(text);
    arguments.m_lengths = std::move(lengths);
    arguments.m_array = Json::Value(Json::arrayValue);
    return true;
}

std::size_t PageArguments::size() const
{
    // While text is held, the first recorded length is the number of top-level elements, which is
    // the count Take loops over.
    return m_text.empty() ? m_array.size() : m_lengths.front();
}

}  // namespace pagedriver
