// What a long page-script line costs on its way to the bridge: its values once, in the
// bridge's own small form, and its text about twice.

#include "AllocationCounter.h"
#include "PageDriverLine.h"
#include "ScriptValueJson.h"

#include <gtest/gtest.h>

using namespace pagedriver;

namespace {

TEST(ScriptArgumentsMemory, ALongListOfNumbersCostsAFewBytesPerByteOfItsLine)
{
    const int numbers = 50000;
    std::string text = R"({"call":"sendMessage","args":["morvstitch",[)";
    for (int i = 0; i < numbers; ++i)
        text += (i ? "," : "") + std::to_string(i % 10);
    text += "]]}";

    const long long before = g_allocatedBytes;
    Line line;
    std::string error;
    ASSERT_TRUE(ParseLine(text, line, error)) << error;
    ScriptValueMaker maker{7};
    const std::vector<cocoa::ScriptValue> args = std::get<CallLine>(line).args.Take(maker);
    const long long cost = g_allocatedBytes - before;

    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0].AsString(), "morvstitch");
    ASSERT_EQ(args[1].Elements().size(), static_cast<std::size_t>(numbers));
    EXPECT_EQ(args[1].Elements()[numbers - 1].AsNumber(), (numbers - 1) % 10);
    EXPECT_LT(cost, 12 * static_cast<long long>(text.size()));
}

}  // namespace
