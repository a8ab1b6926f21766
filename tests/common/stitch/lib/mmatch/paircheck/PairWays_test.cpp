// A pair accepted both ways keeps both where its models agree, else the way whose
// overlap agrees better.

#include "PairWays.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// (row, col) -> turned by `turn` and moved by (row, col).
CMatrix<float> Moved(float turn, float row, float col)
{
    CMatrix<float> m(3, 3);
    m(0, 0) = std::cos(turn), m(0, 1) = std::sin(turn), m(0, 2) = row;
    m(1, 0) = -std::sin(turn), m(1, 1) = std::cos(turn), m(1, 2) = col;
    m(2, 2) = 1;
    return m;
}

TEST(WaysToKeep, BothWhereTheyAgreeElseTheBetter)
{
    const CMatrix<float> there = Moved(0.01f, 40, -600);
    // The exact way back: -R^T t turned back.
    const float c = std::cos(0.01f), s = std::sin(0.01f);
    const CMatrix<float> exactBack = Moved(-0.01f, -(c * 40 - s * -600), -(s * 40 + c * -600));
    struct Case {
        const char* name;
        CMatrix<float> back;
        float agreesThere, agreesBack;
        PairWays kept;
        float apart;
    };
    const Case cases[] = {
        {"one model", exactBack, 0.8f, 0.7f, PairWays::Both, 0},
        {"a pixel apart", Moved(-0.01f, exactBack(0, 2) + 1, exactBack(1, 2)), 0.8f, 0.7f, PairWays::Both, 1},
        {"five pixels apart, there agrees better", Moved(-0.01f, exactBack(0, 2), exactBack(1, 2) + 5), 0.81f,
         0.69f, PairWays::There, 5},
        {"five pixels apart, back agrees better", Moved(-0.01f, exactBack(0, 2) - 3, exactBack(1, 2) + 4), 0.6f,
         0.9f, PairWays::Back, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float apart = -1;
        EXPECT_EQ(WaysToKeep(there, c.back, 500, 300, c.agreesThere, c.agreesBack, 3.0f, apart), c.kept);
        EXPECT_NEAR(apart, c.apart, 0.05f);
    }
}

}  // namespace
