/*
 * Checks CapOutputScale, which takes the requested "scale" and "sizeSelector" parameters and a
 * total pixel count, returns the factor to render at, and writes the resulting scale back into the
 * parameters.
 */
#include "OutputScale.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// One input and its expected factor. scaleAfter is the parameter read back as text, with six
// decimals.
struct ScaleCase {
    std::int64_t totalPixels;
    const char* selector;
    float requested;
    float expected;
    const char* scaleAfter;  // the renderer's "scale" afterwards
};

TEST(CapOutputScale, KeepsTheRequestUnlessThePictureWouldExceedTheCap)
{
    // Requests that stay within the cap keep their scale, whatever it is. Larger totals, including
    // ones past 32-bit range, lower it. The "height" and "width" selectors are neither capped nor
    // altered.
    const ScaleCase cases[] = {
        {40000000, "scale", 1.0f, 2.0f / 3.0f, "0.666667"},
        {40000000, "scale", 2.0f, 2.0f / 3.0f, "0.666667"},
        {20000000, "scale", 2.0f, 1.0f, "1.000000"},
        {69120000, "scale", 0.5f, 0.5f, "0.500000"},
        // Exactly at the cap is still allowed.
        {34560000, "scale", 1.0f, 1.0f, "1.000000"},
        {34560001, "scale", 1.0f, 1.0f, "1.000000"},
        {100000000, "scale", 1.0f, 2.0f / 6.0f, "0.333333"},
        // Sizes beyond 32-bit arithmetic still give a sensible factor.
        {3000000000LL, "scale", 1.0f, 2.0f / 174.0f, "0.011494"},
        {40000000, "height", 2.0f, 1.0f, "2.000000"},
        {40000000, "width", 2.0f, 1.0f, "2.000000"},
    };
    for (const ScaleCase& c : cases) {
        CParameter params;
        params.Set("scale", c.requested);
        params.Set("sizeSelector", c.selector);
        EXPECT_FLOAT_EQ(CapOutputScale(params, c.totalPixels), c.expected) << c.totalPixels << " " << c.selector;
        // The stored scale must change along with the returned factor, not only the return value.
        EXPECT_EQ(params.Gets("scale"), c.scaleAfter) << c.totalPixels << " " << c.selector;
    }
}

}  // namespace
