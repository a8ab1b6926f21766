#pragma once
// A reader of plain JSON (no comments, no leniency) that hands each value to a maker as
// it is read, so that a long list becomes a program's values without a document of it
// in between. Text it does not take as plain is left to the full JSON reader, which
// then decides; what it does take, that reader reads to the same values.

#include <json/value.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pagedriver {
namespace plainjson {

// Deeper than this is left to the full reader (which has its own limit, far above).
constexpr int kMaxDepth = 256;

void SkipSpace(const std::string& text, std::size_t& at);
// A string at `at` (quotes included), unescaped; false when not plain.
bool ReadString(const std::string& text, std::size_t& at, std::string& value);
// The same, checked but not kept: a long text is passed over without a copy.
bool SkipString(const std::string& text, std::size_t& at);
// A number at `at`, as the page holds it (a double); false when not plain or out of range.
bool ReadNumber(const std::string& text, std::size_t& at, double& value);
bool ReadWord(const std::string& text, std::size_t& at, const char* word);
// Passes over one value, checking it is plain; false when it is not.
bool SkipValue(const std::string& text, std::size_t& at, int depth);
// An object is read whole by the full reader: objects stand for references, and are small.
bool ReadObject(const std::string& text, std::size_t& at, int depth, Json::Value& value);

// The lengths of a text's arrays, in the order they open: what a reader reserves.
using ArrayLengths = std::vector<std::uint32_t>;

// Reads one value with maker (see PageArguments). Checking, it only checks the value and
// records its arrays' lengths in `lengths`; else it builds the value, reserving each array
// at the length recorded at `next`.
template <typename Maker>
bool ReadValue(const std::string& text, std::size_t& at, int depth, Maker& maker, typename Maker::Value& value,
               ArrayLengths& lengths, std::size_t& next, bool checking)
{
    if (depth > kMaxDepth || at >= text.size())
        return false;
    switch (text[at]) {
    case '"': {
        std::string string;
        if (checking ? !SkipString(text, at) : !ReadString(text, at, string))
            return false;
        value = maker.String(std::move(string));
        return true;
    }
    case '[': {
        ++at;
        std::size_t slot = next++;
        if (checking)
            lengths.push_back(0);
        std::vector<typename Maker::Value> elements;
        if (!checking)
            elements.reserve(lengths[slot]);
        std::uint32_t count = 0;
        SkipSpace(text, at);
        if (at < text.size() && text[at] == ']') {
            ++at;
        } else {
            for (;;) {
                typename Maker::Value element;
                if (!ReadValue(text, at, depth + 1, maker, element, lengths, next, checking))
                    return false;
                if (!checking)
                    elements.push_back(std::move(element));
                ++count;
                SkipSpace(text, at);
                if (at >= text.size())
                    return false;
                if (text[at++] == ']')
                    break;
                if (text[at - 1] != ',')
                    return false;
                SkipSpace(text, at);
            }
        }
        if (checking)
            lengths[slot] = count;
        value = maker.Array(std::move(elements));
        return true;
    }
    case '{': {
        Json::Value object;
        if (!ReadObject(text, at, depth, object))
            return false;
        value = maker.Object(object);
        return true;
    }
    case 't':
    case 'f': {
        const bool truth = text[at] == 't';
        if (!ReadWord(text, at, truth ? "true" : "false"))
            return false;
        value = maker.Boolean(truth);
        return true;
    }
    case 'n':
        if (!ReadWord(text, at, "null"))
            return false;
        value = maker.Null();
        return true;
    default: {
        double number = 0;
        if (!ReadNumber(text, at, number))
            return false;
        value = maker.Number(number);
        return true;
    }
    }
}

}  // namespace plainjson
}  // namespace pagedriver
