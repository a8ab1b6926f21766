// On which level an overlap's patches confirm the layout: the finest that does, unless a
// finer one, pinning the pair as tightly, has most of its patches off the layout; and a
// confirmation whose patches match far more loosely than its scans' others, silenced.

#include <gtest/gtest.h>

#include <tuple>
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

struct LooseCase {
    const char* name;
    std::vector<std::tuple<int, int, float>> confirming;  // scans and what their patches fall short by
    std::vector<bool> silenced;
};

void PrintTo(const LooseCase& c, std::ostream* os) { *os << c.name; }

class LooseConfirmationsTest : public ::testing::TestWithParam<LooseCase> {};

TEST_P(LooseConfirmationsTest, SilencesThoseFarLooserThanTheirScansBest)
{
    const LooseCase& c = GetParam();
    std::vector<OverlapVerdict> verdicts;
    for (const auto& [a, b, grain] : c.confirming) {
        OverlapVerdict v;
        v.a = a, v.b = b, v.verdict = Verdict::Confirms, v.grain = grain;
        verdicts.push_back(v);
    }
    SilenceLooseConfirmations(verdicts);
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        EXPECT_EQ(verdicts[i].loose, c.silenced[i]) << i;
        EXPECT_EQ(verdicts[i].verdict, c.silenced[i] ? Verdict::Silent : Verdict::Confirms) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grains, LooseConfirmationsTest,
    ::testing::Values(
        // Scan 2 laid on near-alike lines of scan 3 as well as rightly on 1.
        LooseCase{"ListingLinesLaidOnOthers", {{0, 1, 0.002f}, {1, 2, 0.002f}, {2, 3, 0.3f}, {3, 4, 0.002f}},
                  {false, false, true, false}},
        // Laid wrong, a scan lies over more scans wrongly than rightly: its best tells.
        LooseCase{"MostlyWrongOverlaps",
                  {{0, 1, 0.002f}, {1, 5, 0.25f}, {1, 6, 0.3f}, {1, 7, 0.2f}, {5, 6, 0.002f}, {6, 7, 0.002f}},
                  {false, true, true, true, false, false}},
        LooseCase{"SoftScansAllAlike", {{0, 1, 0.05f}, {1, 2, 0.08f}, {2, 3, 0.06f}}, {false, false, false}},
        // A scan soft throughout shares its looseness with its every overlap.
        LooseCase{"ASoftScanBesideSharpOnes", {{0, 1, 0.002f}, {1, 2, 0.1f}, {2, 3, 0.02f}}, {false, false, false}},
        LooseCase{"LooserButWithinGrain", {{0, 1, 0.001f}, {1, 2, 0.025f}, {2, 3, 0.001f}}, {false, false, false}},
        LooseCase{"NothingElseToWeighBy", {{0, 1, 0.4f}}, {false}}),
    [](const ::testing::TestParamInfo<LooseCase>& info) { return std::string(info.param.name); });

}  // namespace
