// On which level an overlap's patches confirm the layout: the finest that does, unless a
// finer one, pinning the pair as tightly, has most of its patches off the layout.

#include <gtest/gtest.h>

#include <vector>

#include "OverlapVerdicts.h"

namespace {

struct LevelsCase {
    const char* name;
    std::vector<OverlapFigures> byLevel;  // {textured, found, agreeing, looseness, rms}
    int level;
    bool spokenAgainst;
};

void PrintTo(const LevelsCase& c, std::ostream* os) { *os << c.name; }

class ConfirmingLevelTest : public ::testing::TestWithParam<LevelsCase> {};

TEST_P(ConfirmingLevelTest, IsTheFinestNoFinerOneSpeaksAgainst)
{
    const LevelsCase& c = GetParam();
    bool spokenAgainst = !c.spokenAgainst;
    EXPECT_EQ(ConfirmingLevel(c.byLevel, spokenAgainst), c.level);
    EXPECT_EQ(spokenAgainst, c.spokenAgainst);
}

const OverlapFigures kConfirming{60, 50, 48, 0.05f, 0.3f};

INSTANTIATE_TEST_SUITE_P(
    Levels, ConfirmingLevelTest,
    ::testing::Values(
        LevelsCase{"FinestConfirms", {kConfirming, kConfirming}, 0, false},
        // Too soft to pin patches finely: a coarser level confirms.
        LevelsCase{"FewPinnedOnTheFinest", {{60, 4, 1, -1.0f, 0}, kConfirming}, 1, false},
        // Near-alike lines laid a few lines off: finely pinned, most off the layout.
        LevelsCase{"PinnedTightlyMostlyOff", {{90, 53, 18, 0.08f, 0.3f}, kConfirming}, -1, true},
        LevelsCase{"PinnedTightlyMostlyOffOnTheMiddleLevel",
                   {{60, 12, 8, 0.15f, 0.6f}, {85, 28, 13, 0.24f, 1.5f}, kConfirming}, -1, true},
        // Pinned loosely, the patches that lie off say little: a coarser level may confirm.
        LevelsCase{"PinnedLooselyMostlyOff", {{63, 15, 3, 0.45f, 1.3f}, kConfirming}, 1, false},
        LevelsCase{"HalfAgreeing", {{60, 20, 10, 0.1f, 0.5f}, kConfirming}, 1, false},
        LevelsCase{"NoneConfirms", {{60, 4, 1, -1.0f, 0}, {60, 5, 2, -1.0f, 0}}, -1, false}),
    [](const ::testing::TestParamInfo<LevelsCase>& info) { return std::string(info.param.name); });

}  // namespace
