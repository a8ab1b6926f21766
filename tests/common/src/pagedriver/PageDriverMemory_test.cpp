// What a long script line costs: its values are held once, not copied on the way.

#include "AllocationCounter.h"
#include "PageDriverLine.h"
#include "PageDriverScript.h"

#include <json/reader.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace pagedriver;

namespace {

// A call with many small values, nested as a page sends a list, and its event twin.
std::string LongLine(const std::string& head)
{
    std::string line = head + R"(,"args":["morvstitch",[)";
    for (int i = 0; i < 20000; ++i)
        line += (i ? "," : "") + std::to_string(i % 10);
    return line + "]]}";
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

TEST(PageDriverMemory, ALongLineIsReadIntoItsValuesOnce)
{
    for (const std::string head : {R"({"call":"sendMessage")", R"({"event":"title")"}) {
        SCOPED_TRACE(head);
        const std::string text = LongLine(head);
        const long long once = OneReading(text);
        ASSERT_GT(once, static_cast<long long>(text.size())) << "the values are the cost to compare with";
        Line line;
        std::string error;
        const long long before = g_allocatedBytes;
        ASSERT_TRUE(ParseLine(text, line, error)) << error;
        EXPECT_LT(g_allocatedBytes - before, once + once / 4);
    }
}

TEST(PageDriverMemory, APlayedLineReachesTheProgramWithoutACopy)
{
    const std::string text = LongLine(R"({"call":"sendMessage")");
    const long long once = OneReading(text);
    std::istringstream script(text + "\n");
    PageDriverOutput out;  // a clean line prints nothing
    ScriptOutcome outcome;
    std::size_t elements = 0;
    const long long before = g_allocatedBytes;
    PlayScript(script, out, [&](Line&& line) {
        const CallLine taken = std::move(std::get<CallLine>(line));
        elements = taken.args[1].size();
        return ActOutcome::Acted();
    }, outcome);
    EXPECT_EQ(elements, 20000u);
    // The values once, and the text read a piece at a time.
    EXPECT_LT(g_allocatedBytes - before, once + once / 4 + 4 * static_cast<long long>(text.size()));
}

}  // namespace
