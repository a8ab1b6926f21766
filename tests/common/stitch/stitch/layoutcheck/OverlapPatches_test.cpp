// Patches of one scan sought in another: wherever the layout lays them a pixel or two
// off, each lands where the other scan truly holds it, within what its spread says.

#include <gtest/gtest.h>

#include <cmath>

#include "GrayPairSupport.h"
#include "OverlapPatches.h"

namespace {

using namespace graypair;

ScanPlacement PlacementOf(const CMatrix<float>& model)
{
    return {model(0, 0), model(0, 1), model(0, 2), model(1, 2)};
}

struct Offset {
    const char* name;
    float row, col;
};

void PrintTo(const Offset& o, std::ostream* os) { *os << o.name; }

class SeekPatchesTest : public ::testing::TestWithParam<Offset> {};

TEST_P(SeekPatchesTest, EveryPatchLandsWhereTheOtherScanHoldsIt)
{
    const Scene scene = Spots(5, 400, 320, 320);
    const Pair pair = MakePair(Grain(scene, 1, 1.5f), Grain(scene, 2, 1.5f), 2.0f, 1.01f, 3.0f, -2.0f, 320);
    const ScanPlacement truth = PlacementOf(pair.model);
    const ScanPlacement layout = truth.MovedBy(GetParam().row, GetParam().col);
    PatchMatchers matchers;
    const OverlapPatches overlap = SeekPatches(0, 1, pair.k, pair.l, layout, 0, 400, matchers);
    ASSERT_GT(overlap.found.size(), 200u);
    int far = 0;
    double squares = 0;
    for (const PatchPair& p : overlap.found) {
        float r, c;
        truth.Map(p.rowA, p.colA, r, c);
        const float er = p.rowB - r, ec = p.colB - c;
        // How far off, in the patch's own standard errors.
        const float det = p.rowRow * p.colCol - p.rowCol * p.rowCol;
        const float m2 = (er * er * p.colCol - 2 * er * ec * p.rowCol + ec * ec * p.rowRow) / det;
        squares += m2;
        far += m2 > 16.0f ? 1 : 0;
        if (p.rowRow < 0.01f && p.colCol < 0.01f) {
            EXPECT_LT(std::hypot(er, ec), 0.4f) << p.rowA << "," << p.colA;
        }
    }
    EXPECT_LE(far, static_cast<int>(overlap.found.size()) / 100);
    // Two terms, so about 2 on average when the spreads are right.
    EXPECT_NEAR(squares / overlap.found.size(), 2.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SeekPatchesTest,
                         ::testing::Values(Offset{"AsTrue", 0, 0}, Offset{"ARowOff", 1.0f, 0},
                                           Offset{"FractionsOff", 0.6f, -1.7f}, Offset{"ThreeOff", -3.0f, 2.0f}));

}  // namespace
