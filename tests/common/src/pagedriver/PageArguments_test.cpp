// A call's arguments read from the line's text must be exactly what reading the whole
// line as a document gives, for every line; only their cost differs.

#include "JsonReading.h"
#include "JsonText.h"
#include "PageDriverLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace pagedriver;

namespace {

// Compares two values the way the argument test needs: any two numbers compare as doubles, so the
// integer 5 equals the real 5.0. Other values must have the same type. Arrays and objects are
// walked element by element.
bool SameValue(const Json::Value& a, const Json::Value& b)
{
    // The sign bit is checked as well because 0 and -0.0 are equal as doubles; comparing the signs
    // keeps "-0" and "0" apart.
    if (a.isNumeric() && b.isNumeric())
        return a.asDouble() == b.asDouble() && std::signbit(a.asDouble()) == std::signbit(b.asDouble());
    if (a.type() != b.type())
        return false;
    if (a.isArray() || a.isObject()) {
        // Objects must have the same set of member names; getMemberNames returns both lists in one
        // order, so plain list equality is enough.
        if (a.size() != b.size() || (a.isObject() && a.getMemberNames() != b.getMemberNames()))
            return false;
        // The sizes are equal at this point, so bi reaches the end together with ai.
        for (auto ai = a.begin(), bi = b.begin(); ai != a.end(); ++ai, ++bi)
            if (!SameValue(*ai, *bi))
                return false;
        return true;
    }
    return a == b;
}

// The line read both ways agrees: refused as JSON by both, or the same arguments.
void ExpectReadAsADocument(const std::string& text)
{
    SCOPED_TRACE(text);
    Json::Value whole;
    // The whole-document reader is the reference that ParseLine's reading of the arguments must
    // match.
    const bool document = ReadJsonDocument(text, whole);
    Line line;
    std::string error;
    const bool parsed = ParseLine(text, line, error);
    // ParseLine must say exactly "not JSON" when the document reader refuses the text, and only
    // then. Other errors, such as a wrong member type, are not compared here.
    EXPECT_EQ(error == "not JSON", !document);
    // Only a call line carries arguments to compare, so events, refused lines and the like stop
    // here.
    auto* call = parsed ? std::get_if<CallLine>(&line) : nullptr;
    if (!call)
        return;
    // A call line read from text the document reader refused would mean the two readers disagree.
    ASSERT_TRUE(document);
    JsonMaker maker;
    Json::Value args(Json::arrayValue);
    for (Json::Value& arg : call->args.Take(maker))
        args.append(std::move(arg));
    // A line with no "args" is compared as an empty list, since that is what Take gives then.
    EXPECT_TRUE(SameValue(args, whole.get("args", Json::Value(Json::arrayValue)))) << CompactJson(args);
}

}  // namespace

TEST(PageArguments, PlainArgumentsAreTakenAsTextAndTheRestLeftToTheDocumentReader)
{
    const struct {
        std::string args;
        bool plain;
    } cases[] = {
        {R"([])", true},
        {" [ 1 , -2.5e3 ,\t0.125E-2,\r\n-0, -0.0, 1e308 ] ", true},
        {R"([9007199254740993, 18446744073709551615, 18446744073709551617, -9223372036854775809])", true},
        {R"(["a\"\\\/\b\f\n\r\t", "\u00e9\u20AC\ud83d\udcf7", "\u0000x", "caf\u00c3"])", true},
        {"[\"raw \xC3\xA9 and broken \xFF\xC0\"]", true},
        {R"([true, false, null, [[], [[1]], {}], {"$function":"f"}, {"$undefined":true}])", true},
        {R"([{"a":{"b":[1,2,{"c":null}]}, "d":"e"}])", true},
        {R"(["\ud800"])", false},           // a lone surrogate
        {R"(["\udc00x"])", false},
        {"[\"tab\there\"]", false},          // a raw control character
        {R"([1,])", false},                  // what a lenient reader may take
        {R"([1 /* one */, 2])", false},
        {R"([01, 1., .5, +1, -])", false},
        {R"([1e400, -1e400, 1e-400])", false},
        {R"([{"a":1,"a":2}])", false},       // a repeated name
        {R"([1 2])", false},
        {R"([tru, nul])", false},
        {R"([1)", false},
        {R"(["\x"])", false},
        {R"([NaN, Infinity])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        PageArguments taken;
        // Each case says whether FromText takes the arguments straight from their text or gives
        // them up. Either way, both lines below must read exactly as the document does.
        EXPECT_EQ(PageArguments::FromText(c.args, taken), c.plain);
        // Each case is tried with "args" last and with "args" first and more members after it,
        // since its position changes where its text ends.
        ExpectReadAsADocument(R"({"call":"f","args":)" + c.args + "}");
        ExpectReadAsADocument(R"({"args":)" + c.args + R"(, "call":"f", "frame":"x"})");
    }
}

TEST(PageArguments, TheLineAroundTheArgumentsDecidesAsBefore)
{
    // Each line tests what surrounds the arguments: repeated or escaped names, trailing commas or
    // text, a byte-order mark, wrong member types, or a list in place of an object. Only agreement
    // with the document reader is checked, not which way each line goes.
    const std::string lines[] = {
        R"({"call":"f","args":[1],"args":[2]})",          // named twice
        R"({"call":"f","\u0061rgs":[1, "a"]})",            // the name written with an escape
        R"({"call":"f","args":[1],})",
        R"({"call":"f","args":[1]} x)",
        R"({"call":"f","args":[1]} // a comment)",
        R"(  {"call":"f" , "args" : [ 1 ] }  )",
        "\xEF\xBB\xBF{\"call\":\"f\",\"args\":[1]}",
        R"({"call":"f","args":"not a list"})",
        R"({"call":"f","event":"e","args":[1]})",
        R"({"call":1,"args":[1]})",
        R"({"event":"title","args":[1,2]})",
        R"({"call":"f","frame":7,"args":[1]})",
        R"([{"call":"f","args":[1]}])",
    };
    for (const std::string& line : lines)
        ExpectReadAsADocument(line);
}

TEST(PageArguments, DeepListsAreReadAsADocumentIs)
{
    // Depths just around plainjson::kMaxDepth and around 1000 are tried; a depth of n is n '['
    // followed by n ']'. Both readers must agree on the depth at which they stop.
    for (const int depth : {plainjson::kMaxDepth - 1, plainjson::kMaxDepth, plainjson::kMaxDepth + 1, 997, 998, 999,
                            1000, 1001}) {
        SCOPED_TRACE(depth);
        ExpectReadAsADocument(R"({"call":"f","args":)" + std::string(depth, '[') + std::string(depth, ']') + "}");
    }
}

// Lines of every kind of value, changed a byte at a time: each reads as the document does.
TEST(PageArguments, ChangedLinesReadAsTheDocumentDoes)
{
    const std::string seeds[] = {
        R"({"call":"sendMessage","args":["morvstitch",["a.jpg","b\u00e9.jpg"],{"$function":"f"}],"frame":"x"})",
        R"({"call":"f","args":[-0.5e-3,12,true,null,[[],{}],"\ud83d\udcf7\n",{"a":[1,{"b":2}]}]})",
    };
    // The replacement bytes are JSON punctuation, escape and number characters, the letters of
    // true, false and null, whitespace, control bytes, a valid two-byte pair and a byte that is
    // never valid UTF-8.
    const std::string alphabet = "[]{},:\"\\/*-+.eE0159tfnul \t\x01\x7F\xC3\xA9\xFF";
    // A fixed seed makes the same 6000 changed lines each run, so any failure can be repeated.
    std::mt19937 random(44);
    for (const std::string& seed : seeds) {
        for (int round = 0; round < 3000; ++round) {
            std::string line = seed;
            // Rounds make one, two or three changes in turn, since round % 3 cycles 0, 1, 2.
            for (int change = 0; change < 1 + round % 3; ++change) {
                // The position can equal the size so an insert may go at the very end; erase and
                // replace skip that position.
                const std::size_t at = random() % (line.size() + 1);
                const char c = alphabet[random() % alphabet.size()];
                switch (random() % 3) {
                case 0:
                    line.insert(at, 1, c);
                    break;
                case 1:
                    if (at < line.size())
                        line.erase(at, 1);
                    break;
                default:
                    if (at < line.size())
                        line[at] = c;
                }
            }
            ExpectReadAsADocument(line);
            // The first disagreement stops the test, so thousands of near-identical failures are
            // not reported.
            if (HasFailure())
                return;
        }
    }
}
