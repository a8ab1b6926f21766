// What a long script line costs: its values are held once, not copied on the way.

#include "AllocationCounter.h"
#include "PageDriverLine.h"
#include "MadeTextStream.h"
#include "PageDriverScript.h"
#include "ScriptLineReader.h"

#include <json/reader.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace pagedriver;

namespace {

// A call with many small values, nested as a page sends a list, and its event twin.
std::string LongLine(const std::string& head, const std::string& tail = "}")
{
    std::string line = head + R"(,"args":["morvstitch",[)";
    for (int i = 0; i < 20000; ++i)
        line += (i ? "," : "") + std::to_string(i % 10);
    return line + "]]" + tail;
}

// The bytes one plain read of the text asks for: the cost of holding its values once.
long long OneReading(const std::string& text)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    const long long before = g_allocatedBytes;
    reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
    return g_allocatedBytes - before;
}

// Counts the values it is handed and holds nothing: what reading costs beside the values.
struct CountingMaker {
    struct Value {
        std::size_t values = 0;
    };
    Value Null() { return {1}; }
    Value Boolean(bool) { return {1}; }
    Value Number(double) { return {1}; }
    Value String(std::string&&) { return {1}; }
    Value Array(std::vector<Value>&& elements)
    {
        Value array{1};
        for (const Value& element : elements)
            array.values += element.values;
        return array;
    }
    Value Object(const Json::Value&) { return {1}; }
};

TEST(PageDriverMemory, AnEventLineIsReadIntoItsValuesOnce)
{
    const std::string text = LongLine(R"({"event":"title")");
    const long long once = OneReading(text);
    ASSERT_GT(once, static_cast<long long>(text.size())) << "the values are the cost to compare with";
    Line line;
    std::string error;
    const long long before = g_allocatedBytes;
    ASSERT_TRUE(ParseLine(text, line, error)) << error;
    EXPECT_LT(g_allocatedBytes - before, once + once / 4);
}

// A call's arguments reach the program's maker from the line's text, with no document
// of them in between: reading costs the values and a few times the line.
TEST(PageDriverMemory, ACallLinesArgumentsCostAFewTimesTheLine)
{
    const struct {
        const char* what;
        std::string text;
        std::size_t values;
    } cases[] = {
        {"the arguments last", LongLine(R"({"call":"sendMessage")"), 20002},
        {"a frame after them", LongLine(R"( { "frame" : "https://x/", "call":"sendMessage")", R"(,"n":[1,{"a":2}]})"),
         20002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const long long before = g_allocatedBytes;
        Line line;
        std::string error;
        ASSERT_TRUE(ParseLine(c.text, line, error)) << error;
        CountingMaker maker;
        std::size_t values = 0;
        for (const CountingMaker::Value& argument : std::get<CallLine>(line).args.Take(maker))
            values += argument.values;
        EXPECT_EQ(values, c.values);
        // The values themselves, and the text of the arguments once more.
        const auto valueBytes = static_cast<long long>(values * sizeof(CountingMaker::Value));
        EXPECT_LT(g_allocatedBytes - before, valueBytes + 2 * static_cast<long long>(c.text.size()));
    }
}

TEST(PageDriverMemory, APlayedLineReachesTheProgramWithoutACopy)
{
    const std::string text = LongLine(R"({"call":"sendMessage")");
    std::istringstream script(text + "\n");
    PageDriverOutput out;  // a clean line prints nothing
    ScriptOutcome outcome;
    std::size_t values = 0;
    const long long before = g_allocatedBytes;
    PlayScript(script, out, [&](Line&& line) {
        CountingMaker maker;
        for (const CountingMaker::Value& argument : std::get<CallLine>(line).args.Take(maker))
            values += argument.values;
        return ActOutcome::Acted();
    }, outcome);
    EXPECT_EQ(values, 20002u);
    // The values, the line's text read a piece at a time, and its arguments' text.
    const auto valueBytes = static_cast<long long>(values * sizeof(CountingMaker::Value));
    EXPECT_LT(g_allocatedBytes - before, valueBytes + 4 * static_cast<long long>(text.size()));
}

// A line past the cap costs what the cap allows, however long it goes on.
TEST(PageDriverMemory, ALineOverTheCapIsNeverHeldWhole)
{
    constexpr std::size_t cap = 1 << 20;
    MadeTextStream script("", 'x', 64 * cap, "\nnext\n");
    std::string text;
    const long long before = g_allocatedBytes;
    ASSERT_EQ(ReadScriptLine(script, text, cap), ScriptLineRead::TooLong);
    EXPECT_LT(g_allocatedBytes - before, static_cast<long long>(3 * cap));
    ASSERT_EQ(ReadScriptLine(script, text, cap), ScriptLineRead::Line);
    EXPECT_EQ(text, "next");
}

}  // namespace
