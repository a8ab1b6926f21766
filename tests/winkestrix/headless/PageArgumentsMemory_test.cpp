// What a long page-script line costs on its way into the page: its values once, in the
// page's own form, and its text about twice.

#include "AllocationCounter.h"
#include "PageDriverLine.h"
#include "PageValueJson.h"

#include <gtest/gtest.h>

using namespace pagedriver;

namespace {

TEST(PageArgumentsMemory, ALongListOfLettersCostsAFewBytesPerByteOfItsLine)
{
    const int letters = 50000;
    std::string text = R"({"call":"sendMessage","args":[)";
    for (int i = 0; i < letters; ++i)
        text += i ? R"(,"a")" : R"("a")";
    text += "]}";

    const long long before = g_allocatedBytes;
    Line line;
    std::string error;
    ASSERT_TRUE(ParseLine(text, line, error)) << error;
    winkestrix::PageValueMaker maker{nullptr};
    const winkestrix::CefV8ValueList args = std::get<CallLine>(line).args.Take(maker);
    const long long cost = g_allocatedBytes - before;

    ASSERT_EQ(args.size(), static_cast<std::size_t>(letters));
    EXPECT_EQ(args.back()->GetStringValue().ToString(), "a");
    EXPECT_LT(cost, 24 * static_cast<long long>(text.size()));
}

}  // namespace
