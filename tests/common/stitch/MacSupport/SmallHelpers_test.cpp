/*
 * Checks that ClampAngle wraps a float angle in place into [0, 2π), that GetFileExtension
 * lowercases what follows the last dot, and checks ToLower, string equality and XOr.
 */
#include "SmallHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SmallHelpers, ClampAngleIntoOneTurn)
{
    struct Case {
        float in;
        float out;
    };
    const double twoPi = 6.283185307179586;
    // The expected values add or subtract 2π in double and round to float after each step. For
    // example, -20 takes four additions to reach about 5.13. float(twoPi) rounds to just above 2π,
    // so one subtraction leaves about 1.7e-7 rather than 0.
    const Case cases[] = {
        {-0.5f, float(twoPi + double(-0.5f))},
        {7.0f, float(double(7.0f) - twoPi)},
        {0.0f, 0.0f},
        {float(twoPi), float(double(float(twoPi)) - twoPi)},
        {-20.0f, float(double(float(double(float(double(float(double(-20.0f) + twoPi)) + twoPi)) + twoPi)) + twoPi)},
    };
    for (const Case& c : cases) {
        float angle = c.in;
        ClampAngle(angle);
        EXPECT_EQ(angle, c.out) << c.in;
        EXPECT_GE(angle, 0.0f);
        EXPECT_LT(double(angle), twoPi);
    }
    float infinite = INFINITY;
    ClampAngle(infinite);  // must return
    EXPECT_TRUE(std::isinf(infinite));
}

TEST(SmallHelpers, GetFileExtension)
{
    struct Case {
        const char* path;
        const char* extension;
    };
    // The last dot is used even when a slash follows it, so "a.b/c" gives "b/c". A trailing dot
    // gives an empty extension.
    const Case cases[] = {
        {"scan.JPG", "jpg"},
        {"scan", ""},
        {"archive.tar.gz", "gz"},
        {"scan.", ""},
        {"a.b/c", "b/c"},
        {"/tmp/x.PpM", "ppm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFileExtension(c.path), std::string(c.extension)) << c.path;
}

TEST(SmallHelpers, StringsAndLogic)
{
    EXPECT_EQ(ToLower("AbC.JpG"), "abc.jpg");
    EXPECT_TRUE(std::string("jpg") == "jpg");
    EXPECT_FALSE(std::string("jpg") == "JPG");
    // The global operator== called by name finds "ab\0cd" equal to "ab", so bytes after the NUL
    // are not compared.
    EXPECT_TRUE(::operator==(std::string("ab\0cd", 5), "ab"));
    EXPECT_TRUE(XOr(true, false));
    EXPECT_TRUE(XOr(false, true));
    EXPECT_FALSE(XOr(true, true));
    EXPECT_FALSE(XOr(false, false));
}

}  // namespace
