/*
 * Checks the JSON text helpers. Bytes that are not well-formed UTF-8 become replacement
 * characters, both when a text is only made valid and when it is quoted. Quoting escapes what JSON
 * needs, and appending into a half-built line gives the same text as quoting the whole value. The
 * compact form writes integers, doubles, null and NaN so that jsoncpp reads them back as they
 * were.
 */
#include "JsonText.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <cmath>
#include <limits>

using namespace pagedriver;

TEST(JsonText, BrokenUtf8BytesBecomeReplacementCharacters)
{
    // The three UTF-8 bytes of U+FFFD, the replacement character, which each refused byte turns
    // into.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string in;
        std::string out;
    };
    // Bad input is replaced a byte at a time rather than once per sequence: the three-byte
    // surrogate gives three replacements, and the cut-short pair gives two. A stray byte does not
    // take the next good byte with it, so the 'x' after a lone continuation byte survives.
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7"},
        {"a\xFFz", "a" + fffd + "z"},
        {"\xC0\x80", fffd + fffd},                 // overlong
        {"\xED\xA0\x80", fffd + fffd + fffd},      // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // past U+10FFFF
        {"\xE2\x82", fffd + fffd},                 // cut short
        {"\x80x", fffd + "x"},                     // lone continuation
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValidUtf8(c.in), c.out);
        // QuoteJson must make the text valid in the same way ValidUtf8 does, so each case checks
        // both results.
        EXPECT_EQ(QuoteJson(c.in), "\"" + c.out + "\"") << "quoted as it is made valid";
    }
}

TEST(JsonText, QuotesEscapeWhatJsonNeeds)
{
    EXPECT_EQ(QuoteJson("a\"b\\c\n\r\t\x01\x7F/"), R"("a\"b\\c\n\r\t\u0001\u007f/")");
    EXPECT_EQ(QuoteJson("1.2\"3"), R"("1.2\"3")");
    // Added where a line is being written, as a whole text would be quoted.
    std::string line = "{\"a\":";
    // Within one appended text, the quote gets escaped, the valid pair passes, the invalid byte
    // becomes the replacement character and the newline becomes \n.
    AppendQuotedJson(line, "x\"\xC3\xA9\xFF" + std::string(300, 'y') + "\n");
    line += ",\"b\":";
    Json::Value list(Json::arrayValue);
    list.append("\t");
    AppendCompactJson(line, list);
    EXPECT_EQ(line, "{\"a\":\"x\\\"\xC3\xA9\xEF\xBF\xBD" + std::string(300, 'y') + "\\n\",\"b\":[\"\\t\"]");
}

TEST(JsonText, CompactFormReadsBackTheSame)
{
    Json::Value value;
    value["b"] = Json::Value(Json::arrayValue);
    value["b"].append(0.1);
    value["b"].append(5);
    // The largest unsigned 64-bit value must stay an exact integer and not pass through a double.
    value["b"].append(Json::Value::UInt64(18446744073709551615ull));
    value["b"].append(-3);
    value["b"].append(1e300);
    value["b"].append(Json::Value());
    value["a"] = true;
    value["c"] = "x\xFFy";
    const std::string text = CompactJson(value);
    // Names come out in the order a, b, c even though b was set first, and the exponent is written
    // as 1e+300.
    EXPECT_EQ(text, "{\"a\":true,\"b\":[0.1,5,18446744073709551615,-3,1e+300,null],\"c\":\"x\xEF\xBF\xBDy\"}");
    Json::Value back;
    std::istringstream in(text);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &back, nullptr));
    // 0.1 reads back as the same double, so the compact form writes enough digits.
    EXPECT_EQ(back["b"][0].asDouble(), 0.1);
    // NaN has no JSON form, so it is written as null.
    EXPECT_EQ(CompactJson(Json::Value(std::nan(""))), "null");
    EXPECT_EQ(CompactJson(Json::Value(Json::objectValue)), "{}");
    EXPECT_EQ(CompactJson(Json::Value(2.0 / 3.0)), "0.6666666666666666");
}
