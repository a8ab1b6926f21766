// The area two placed rectangles share, whatever their sizes, turns and the way round
// their corners are listed.

#include <gtest/gtest.h>

#include <cmath>

#include "ConvexOverlap.h"

namespace {

// A rows x cols rectangle turned by `degrees` about its corner (0, 0), then moved.
PlaneQuad Placed(float rows, float cols, float degrees, float row, float col, bool reversed = false)
{
    const float t = degrees * 3.14159265f / 180.0f, a = std::cos(t), b = std::sin(t);
    PlaneQuad quad;
    const float corners[4][2] = {{0, 0}, {0, cols}, {rows, cols}, {rows, 0}};
    for (int i = 0; i < 4; ++i) {
        const float r = corners[reversed ? 3 - i : i][0], c = corners[reversed ? 3 - i : i][1];
        quad[i] = {a * r + b * c + row, -b * r + a * c + col};
    }
    return quad;
}

struct AreaCase {
    const char* name;
    PlaneQuad a, b;
    float common;
};

TEST(CommonArea, IsTheAreaBothCover)
{
    const AreaCase cases[] = {
        {"same", Placed(100, 200, 0, 0, 0), Placed(100, 200, 0, 0, 0), 20000},
        {"apart", Placed(100, 200, 0, 0, 0), Placed(100, 200, 0, 0, 300), 0},
        {"touching", Placed(100, 200, 0, 0, 0), Placed(100, 200, 0, 0, 200), 0},
        {"side by side, a quarter", Placed(100, 200, 0, 0, 0), Placed(100, 200, 0, 0, 150), 5000},
        {"wide over narrow", Placed(100, 400, 0, 0, 0), Placed(100, 100, 0, 0, 350), 5000},
        {"inside", Placed(300, 300, 0, 0, 0), Placed(100, 100, 0, 50, 50), 10000},
        {"corner", Placed(100, 100, 0, 0, 0), Placed(100, 100, 0, 60, 70), 40 * 30},
        // Turned half round about its corner (300, 200): the same rectangle as unturned.
        {"upside down", Placed(100, 200, 0, 200, 0), Placed(100, 200, 180, 300, 200), 20000},
        {"listed the other way", Placed(100, 200, 0, 0, 0), Placed(100, 200, 0, 0, 150, true), 5000},
        // A square turned 45 degrees about the centre of one it covers: each square's
        // corners stick out of the other by right triangles 20.7 high.
        {"diamond", Placed(100, 100, 0, 0, 0), Placed(100, 100, 45, 50 - 70.710678f, 50),
         10000 - 4 * 20.710678f * 20.710678f},
    };
    for (const AreaCase& c : cases) {
        EXPECT_NEAR(CommonArea(c.a, c.b), c.common, 0.5f + 1e-4f * c.common) << c.name;
        EXPECT_NEAR(CommonArea(c.b, c.a), c.common, 0.5f + 1e-4f * c.common) << c.name << ", the other way";
    }
}

TEST(QuadArea, IsPositiveEitherWayRound)
{
    EXPECT_NEAR(QuadArea(Placed(100, 200, 37, 5, 9)), 20000, 1);
    EXPECT_NEAR(QuadArea(Placed(100, 200, 37, 5, 9, true)), 20000, 1);
}

}  // namespace
