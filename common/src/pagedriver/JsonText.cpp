/*
 * Writes JSON text by hand into a string. Write walks a jsoncpp value, and AppendQuoted with
 * AppendEscaped turns each string into a quoted JSON string whose bytes SequenceLength checks as
 * UTF-8. Each byte that does not start a well-formed sequence becomes U+FFFD by itself, and
 * ValidUtf8 applies the same rule without quoting. The public functions either build a fresh
 * string or append to the caller's string, so a long line can be built in one buffer.
 */
#include "JsonText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pagedriver {
namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at i, or 0.
size_t SequenceLength(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    size_t length;
    unsigned min, max;  // allowed range of the second byte
    // The narrower second-byte ranges after E0, ED, F0 and F4 reject overlong forms, surrogates
    // and values past U+10FFFF. Leads from 0x80 to 0xC1, and from 0xF5 up, fall through to the
    // final else.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, max = 0xBF;
    } else if (lead == 0xE0) {
        length = 3, min = 0xA0, max = 0xBF;
    } else if (lead == 0xED) {
        length = 3, min = 0x80, max = 0x9F;  // no surrogates
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        length = 3, min = 0x80, max = 0xBF;
    } else if (lead == 0xF0) {
        length = 4, min = 0x90, max = 0xBF;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        length = 4, min = 0x80, max = 0xBF;
    } else if (lead == 0xF4) {
        length = 4, min = 0x80, max = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as broken. For a trailing E2 82, E2 gives 0
    // and then 82 gives 0 as well, so two replacement characters result.
    if (i + length > text.size() || byte(i + 1) < min || byte(i + 1) > max)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

std::string NumberText(double value)
{
    // JSON has no NaN or infinity, so those values are written as null.
    if (!std::isfinite(value))
        return "null";
    char buffer[32];
    // Tries 15, 16 and then 17 significant digits and keeps the first that reads back exactly: 0.1
    // stops at 15 digits as "0.1". When neither 15 nor 16 reads back, the buffer keeps the
    // 17-digit text.
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value)
            break;
    }
    return buffer;
}

// The text's characters as a JSON string holds them, quotes left out.
void AppendEscaped(std::string_view text, std::string& out)
{
    static const char* const hex = "0123456789abcdef";
    const auto plain = [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; };
    for (size_t i = 0; i < text.size();) {
        // Printable ASCII other than the quote and the backslash is copied in runs, not byte by
        // byte.
        size_t run = i;
        while (run < text.size() && plain(text[run]))
            ++run;
        out.append(text, i, run - i);
        i = run;
        if (i == text.size())
            break;
        const size_t length = SequenceLength(text, i);
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // A multi-byte sequence that passed the check is copied unchanged, so only single bytes
        // reach the switch.
        if (length > 1) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i++]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:  // a control character
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

void AppendQuoted(std::string_view text, std::string& out)
{
    // Room for the text and what usually follows it: a long text is copied into the
    // line once, not again as the line grows past it.
    constexpr size_t kRoomAfter = 256;
    if (out.capacity() - out.size() < text.size() + 2)
        out.reserve(out.size() + text.size() + 2 + kRoomAfter);
    out += '"';
    AppendEscaped(text, out);
    out += '"';
}

void Write(const Json::Value& value, std::string& out)
{
    switch (value.type()) {
    case Json::nullValue:
        out += "null";
        return;
    case Json::intValue:
        // Integers are written through the widest integer type instead of double, so large values
        // stay exact.
        out += std::to_string(value.asLargestInt());
        return;
    case Json::uintValue:
        out += std::to_string(value.asLargestUInt());
        return;
    case Json::realValue:
        out += NumberText(value.asDouble());
        return;
    case Json::stringValue: {
        // Read where the value keeps it: a long text is not copied on the way.
        const char* begin = nullptr;
        const char* end = nullptr;
        value.getString(&begin, &end);
        AppendQuoted(std::string_view(begin, static_cast<size_t>(end - begin)), out);
        return;
    }
    case Json::booleanValue:
        out += value.asBool() ? "true" : "false";
        return;
    case Json::arrayValue: {
        out += '[';
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            if (i > 0)
                out += ',';
            Write(value[i], out);
        }
        out += ']';
        return;
    }
    case Json::objectValue: {
        out += '{';
        bool first = true;
        // Members come in the order getMemberNames returns, and each one is looked up again by its
        // name.
        for (const std::string& name : value.getMemberNames()) {
            if (!first)
                out += ',';
            first = false;
            AppendQuoted(name, out);
            out += ':';
            Write(value[name], out);
        }
        out += '}';
        return;
    }
    }
}

}  // namespace

std::string ValidUtf8(const std::string& text)
{
    std::string out;
    // A replacement takes three bytes for one, so the output can grow past this reserve.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = SequenceLength(text, i);
        if (length == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

std::string QuoteJson(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    AppendQuoted(text, out);
    return out;
}

void AppendQuotedJson(std::string& out, const std::string& text)
{
    AppendQuoted(text, out);
}

void AppendCompactJson(std::string& out, const Json::Value& value)
{
    Write(value, out);
}

std::string CompactJson(const Json::Value& value)
{
    std::string out;
    Write(value, out);
    return out;
}

}  // namespace pagedriver
