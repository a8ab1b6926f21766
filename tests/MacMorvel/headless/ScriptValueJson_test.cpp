#include "ScriptValueJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using cocoa::ScriptValue;

// Numbers at the edges of the whole-number range come back as the same number: whole
// ones inside it as integers, the rest (beyond it, fractions, infinities) as doubles,
// without converting an out-of-range number to an integer on the way.
TEST(ScriptValueJson, NumbersAtTheEdgesComeBackAsTheSameNumber)
{
    struct Case {
        double number;
        bool whole;
    };
    const Case cases[] = {
        {0.0, true},      {-7.0, true},      {8.9e18, true},  {-8.9e18, true}, {9.3e18, false},
        {-9.3e18, false}, {1e300, false},    {-1e300, false}, {2.5, false},
        {std::numeric_limits<double>::max(), false},
    };
    for (const Case& c : cases) {
        const Json::Value back = JsonFromScriptValue(ScriptValueFromJson(Json::Value(c.number), 1));
        EXPECT_EQ(back.type() == Json::intValue, c.whole) << c.number;
        EXPECT_EQ(back.asDouble(), c.number) << c.number;
    }
    const Json::Value infinite = JsonFromScriptValue(ScriptValue::Number(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(infinite.isDouble());
    EXPECT_TRUE(std::isinf(infinite.asDouble()));
}
