/*
 * Checks that ENGINE_ASSERT passes a true condition and aborts on a false one, reporting the
 * condition, the module string and a line.
 */
#include "EngineAssert.h"

#include <gtest/gtest.h>

namespace {

int CheckPositive(int v)
{
    ENGINE_ASSERT("common/stitch/lib/marray/ArrayFun", v > 0);
    return v;
}

TEST(EngineAssertDeathTest, NamesModuleLineAndCondition)
{
    EXPECT_EQ(CheckPositive(3), 3);
    EXPECT_DEATH(CheckPositive(-1),
                 "Assertion failed: v > 0, file common/stitch/lib/marray/ArrayFun, line [0-9]+");
}

}  // namespace
