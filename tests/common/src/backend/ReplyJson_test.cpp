/*
 * Checks that parse_reply_json accepts only whole JSON and leaves a null value otherwise. It also
 * checks how reply_member_text turns a member into text: strings unquoted and unescaped, booleans
 * as words, null as empty, numbers as written, and arrays and objects as compact JSON with members
 * in key order.
 */
#include "ReplyJson.h"

#include <gtest/gtest.h>

TEST(BackendReplyJson, MembersBecomeTheTextTheShellsHandOn)
{
    struct Case {
        const char* json;  // an array holding the member
        const char* text;
    };
    const Case cases[] = {
        {R"(["a \"b\" é"])", "a \"b\" é"},
        {"[true]", "true"},
        {"[false]", "false"},
        {"[null]", ""},
        {"[3]", "3"},
        {"[-12]", "-12"},
        {"[1.5]", "1.5"},
        {"[0.1]", "0.1"},
        {"[18446744073709551615]", "18446744073709551615"},
        {R"([[1,"two",null]])", R"([1,"two",null])"},
        {R"([{"b":{"c":[]},"a":"é"}])", R"({"a":"é","b":{"c":[]}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Json::Value parsed;
        ASSERT_TRUE(parse_reply_json(c.json, parsed));
        EXPECT_EQ(reply_member_text(parsed[0]), c.text);
    }
}

TEST(BackendReplyJson, TextThatIsNoJsonLeavesANullValueAndNeverThrows)
{
    // Nesting 100000 levels deep must give false, not an exception.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string& text : {std::string("not json"), std::string(R"({"status":"ok","result":["a")"),
                                    std::string(""), deep}) {
        SCOPED_TRACE(text.substr(0, 40));
        Json::Value value = "earlier";
        EXPECT_FALSE(parse_reply_json(text, value));
        EXPECT_TRUE(value.isNull());
    }
    Json::Value value;
    // Whitespace around the object is allowed.
    EXPECT_TRUE(parse_reply_json(R"( {"status" : "ok"} )", value));
    EXPECT_EQ(value["status"].asString(), "ok");
}
