// A pair's model moved by a period its scans repeat at: weighed on the pixels when the
// matches follow it too, and agreeing as well as the model only where the picture
// truly repeats there.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "GrayPairSupport.h"
#include "OverlapAgreement.h"
#include "PeriodSuspects.h"

namespace {

using namespace graypair;

constexpr float kPeriod = 130.0f;

// Spots repeating every kPeriod rows: a form printed down a page.
Scene RowsOfForms()
{
    const Scene form = Spots(9, 120, kPeriod, 320);
    return [=](float r, float c) { return form(std::fmod(r + 10 * kPeriod, kPeriod), c); };
}

ScanRepeats RepeatingEvery(float row, float col)
{
    ScanRepeats repeats;
    RepeatPeriod period;
    period.row = row, period.col = col, period.support = 50;
    period.top = period.left = 0, period.bottom = period.right = 320;
    repeats.periods.push_back(period);
    return repeats;
}

// Matches of scan k's points onto scan l: under the model, or (share `moved`) a
// period further on, as a keypoint of a repeated block matches either copy.
void MakeMatches(const Pair& pair, float moved, CMatrix<float>& p1, CMatrix<float>& p2)
{
    std::mt19937 random(4);
    std::uniform_real_distribution<float> at(20, 300), coin(0, 1);
    const int n = 200;
    p1.Create(2, n), p2.Create(2, n);
    for (int i = 0; i < n; ++i) {
        const float r = at(random), c = at(random);
        p1(0, i) = r, p1(1, i) = c;
        const float step = coin(random) < moved ? kPeriod : 0.0f;
        pair.Map(r + step, c, p2(0, i), p2(1, i));
    }
}

TEST(PeriodSuspectsTest, APeriodAwayAgreesAsWellOnlyWhereThePictureRepeats)
{
    struct Case {
        const char* name;
        Scene scene;
        float moved;  // share of matches that follow the period
        bool tried;
        bool asWell;  // the moved model agrees within 0.1 of the model
    } cases[] = {
        {"forms down a page", RowsOfForms(), 0.4f, true, true},
        // Matches that all follow the model: a look-alike the keypoints never took.
        {"matches keep to the model", RowsOfForms(), 0.0f, false, false},
        {"a picture that does not repeat", Spots(9, 300, 320, 320), 0.4f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pair pair = MakePair(c.scene, 1, 1.0f, 60.0f, 0.0f, 320);
        CMatrix<float> p1, p2;
        MakeMatches(pair, c.moved, p1, p2);
        const OverlapAgreement atModel = MeasureOverlap(pair.model, pair.k, pair.l);
        const PeriodSuspect suspect =
            WeighPeriods(pair.model, pair.k, pair.l, RepeatingEvery(kPeriod, 0), ScanRepeats(), p1, p2, atModel.samples);
        EXPECT_EQ(suspect.tried > 0, c.tried);
        if (c.tried) {
            EXPECT_EQ(suspect.best > atModel.correlation - 0.1f, c.asWell)
                << suspect.best << " against " << atModel.correlation;
            EXPECT_NEAR(std::fabs(suspect.row), kPeriod, 0.01f);
            EXPECT_TRUE(suspect.inScanK);
        }
    }
}

// A period longer than a scan shows in no scan's own repeats: the matches split
// between the copies vote for it. Matches that all keep to the model vote for nothing.
TEST(PeriodSuspectsTest, TheMatchesVoteForAPeriodNoScanShows)
{
    const Pair pair = MakePair(RowsOfForms(), 1, 1.0f, 60.0f, 0.0f, 320);
    const OverlapAgreement atModel = MeasureOverlap(pair.model, pair.k, pair.l);
    CMatrix<float> p1, p2;
    MakeMatches(pair, 0.4f, p1, p2);
    const PeriodSuspect voted = WeighPeriods(pair.model, pair.k, pair.l, ScanRepeats(), ScanRepeats(), p1, p2, atModel.samples);
    ASSERT_GT(voted.tried, 0);
    EXPECT_NEAR(voted.row, kPeriod, 1.0f);
    EXPECT_NEAR(voted.col, 0.0f, 1.0f);
    EXPECT_GT(voted.best, atModel.correlation - 0.1f);

    MakeMatches(pair, 0.0f, p1, p2);
    const PeriodSuspect none = WeighPeriods(pair.model, pair.k, pair.l, ScanRepeats(), ScanRepeats(), p1, p2, atModel.samples);
    EXPECT_EQ(none.tried, 0);
    EXPECT_LT(none.best, 0.0f);
}

}  // namespace
