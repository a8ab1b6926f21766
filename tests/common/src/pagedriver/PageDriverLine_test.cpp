/*
 * Checks the script line parser. Call, event, waitFor and sleep lines are each read into their own
 * alternative of Line, with defaults filled in where members are left out. Malformed, mistyped or
 * out-of-range lines are refused with a non-empty error. Tagged "$function" and "$undefined"
 * objects are told apart by IsFunctionReference and IsUndefinedReference.
 */
#include "PageDriverLine.h"

#include <gtest/gtest.h>

using namespace pagedriver;

TEST(PageDriverLine, ReadsTheFourKindsOfLine)
{
    Line line;
    std::string error;
    // A call with no "frame" gets an empty frame.
    ASSERT_TRUE(ParseLine(R"({"call":"sendMessage","args":["morvstitch",["a.jpg","b.jpg"]]})", line, error)) << error;
    auto& call = std::get<CallLine>(line);
    EXPECT_EQ(call.function, "sendMessage");
    EXPECT_EQ(call.frame, "");
    // The argument count is known before Take turns the arguments into values through the maker.
    EXPECT_EQ(call.args.size(), 2u);
    JsonMaker maker;
    const std::vector<Json::Value> args = call.args.Take(maker);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[1][1].asString(), "b.jpg");

    // A call without "args" has zero arguments, and Take then gives an empty vector.
    ASSERT_TRUE(ParseLine(R"({"call":"commandLine","frame":"https://x/"})", line, error)) << error;
    EXPECT_EQ(std::get<CallLine>(line).frame, "https://x/");
    EXPECT_EQ(std::get<CallLine>(line).args.size(), 0u);
    EXPECT_TRUE(std::get<CallLine>(line).args.Take(maker).empty());

    ASSERT_TRUE(ParseLine(R"({"event":"openPanel","path":"/tmp"})", line, error)) << error;
    EXPECT_EQ(std::get<EventLine>(line).name, "openPanel");
    // An event's other members stay in fields under their own names.
    EXPECT_EQ(std::get<EventLine>(line).fields["path"].asString(), "/tmp");

    ASSERT_TRUE(ParseLine(R"({"waitFor":"ui:alert"})", line, error)) << error;
    // The defaults of a wait: a count of 1, 30 seconds and an empty object for where.
    EXPECT_EQ(std::get<WaitForLine>(line).count, 1);
    EXPECT_EQ(std::get<WaitForLine>(line).timeoutSeconds, 30.0);
    ASSERT_TRUE(ParseLine(R"({"waitFor":"morvStitchCallback","count":3,"timeout":0.5})", line, error)) << error;
    EXPECT_EQ(std::get<WaitForLine>(line).count, 3);
    EXPECT_EQ(std::get<WaitForLine>(line).timeoutSeconds, 0.5);
    EXPECT_EQ(std::get<WaitForLine>(line).where, Json::Value(Json::objectValue));
    // The keys of where are argument positions written as text.
    ASSERT_TRUE(ParseLine(R"({"waitFor":"morvStitchCallback","where":{"1":true}})", line, error)) << error;
    EXPECT_TRUE(std::get<WaitForLine>(line).where["1"].asBool());

    ASSERT_TRUE(ParseLine(R"({"sleep":20})", line, error)) << error;
    EXPECT_EQ(std::get<SleepLine>(line).milliseconds, 20);
}

TEST(PageDriverLine, RefusesWhatIsNotALine)
{
    // Refused lines include an empty line, a non-object, a line that is both call and event, a
    // wrong member type, a count that is zero or fractional, a timeout that is zero, negative or
    // huge, a negative or quoted sleep, trailing text, a repeated name, and nesting of 5000
    // levels.
    const std::string bad[] = {
        "", "not json", "[1]", "{}", R"({"call":"a","event":"b"})", R"({"call":7})", R"({"call":""})",
        R"({"call":"a","args":"x"})", R"({"call":"a","frame":1})", R"({"event":null})",
        R"({"waitFor":"f","count":0})", R"({"waitFor":"f","where":[true]})", R"({"waitFor":"f","count":1.5})", R"({"waitFor":"f","timeout":0})",
        R"({"waitFor":"f","timeout":-1})", R"({"waitFor":"f","timeout":1e9})", R"({"sleep":-1})", R"({"sleep":"5"})",
        R"({"sleep":1} trailing)", R"({"call":"a","call":"b"})",
        // nested deeper than the reader follows
        R"({"call":"a","args":)" + std::string(5000, '[') + std::string(5000, ']') + "}",
    };
    for (const std::string& text : bad) {
        Line line;
        std::string error;
        // Each refusal must also say why; the text is cut to 40 characters so the deep case does
        // not flood the report.
        EXPECT_FALSE(ParseLine(text, line, error)) << text.substr(0, 40);
        EXPECT_FALSE(error.empty()) << text.substr(0, 40);
    }
    // A line of only spaces, tabs and a carriage return counts as blank.
    EXPECT_TRUE(IsBlankLine(" \t\r"));
    EXPECT_FALSE(IsBlankLine(" {"));
}

TEST(PageDriverLine, RecognisesTaggedValues)
{
    Json::Value function;
    function["$function"] = "morvStitchCallback";
    std::string name;
    // An object whose only member is a "$function" text is a reference, and the name comes back in
    // name.
    EXPECT_TRUE(IsFunctionReference(function, name));
    EXPECT_EQ(name, "morvStitchCallback");
    Json::Value undefined;
    undefined["$undefined"] = true;
    EXPECT_TRUE(IsUndefinedReference(undefined));
    EXPECT_FALSE(IsFunctionReference(undefined, name));

    Json::Value notOne = function;
    notOne["x"] = 1;
    // One extra member makes it no longer a reference.
    EXPECT_FALSE(IsFunctionReference(notOne, name));
    EXPECT_FALSE(IsFunctionReference(Json::Value("f"), name));
    Json::Value falseUndefined;
    falseUndefined["$undefined"] = false;
    // "$undefined" counts only when it is true.
    EXPECT_FALSE(IsUndefinedReference(falseUndefined));
}
