/*
 * Checks that NumToString writes plain decimal, and that NumToStringWidth left-pads with zeros to
 * the width, puts that padding before a minus sign, and never truncates.
 */
#include "NumberText.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberText, DecimalAndZeroPadded)
{
    EXPECT_EQ(NumToString(0), "0");
    EXPECT_EQ(NumToString(-1234567), "-1234567");
    EXPECT_EQ(NumToString(12345), "12345");  // no digit grouping, whatever the locale

    const struct {
        int n, width;
        const char* text;
    } cases[] = {
        {7, 3, "007"}, {1234, 3, "1234"}, {-5, 4, "00-5"}, {0, 0, "0"}, {42, 2, "42"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumToStringWidth(c.n, c.width), c.text) << c.n << " width " << c.width;
}

}  // namespace
