// The settings morvstitch ships beside itself, judged on the pairs they are for.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Parameter.h"
#include "RANSAC.h"
#include "StatusDlg.h"

namespace {

const std::string kShippedParams = (std::filesystem::path(MORVSTITCH_PROGRAM).parent_path() / "params.txt").string();

CParameter ShippedRansacSection()
{
    CParameter shipped, section;
    testing::internal::CaptureStdout();
    shipped.ReadParamFile(kShippedParams.c_str());
    testing::internal::GetCapturedStdout();
    section.SetNamed(shipped, "ransac");
    return section;
}

constexpr int kRows = 1200, kCols = 1600;

// Two scans of one page, the second moved 900 columns along it. In the shared part
// `letters` features match their true place and, as repeated letters do, `lookAlikes`
// other features each; `stray` more matches join unrelated places.
struct PagePair {
    CMatrix<float> p1, p2;
};

PagePair MakePagePair(int letters, int lookAlikes, int stray, float shift, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> row(20.0f, kRows - 20.0f), sharedCol(shift + 20.0f, kCols - 20.0f),
        anyCol(0.0f, static_cast<float>(kCols)), noise(-0.3f, 0.3f);
    const int n = letters * (1 + lookAlikes) + stray;
    PagePair pair{CMatrix<float>(2, n), CMatrix<float>(2, n)};
    int c = 0;
    for (int i = 0; i < letters; ++i) {
        const float r = row(random), col = sharedCol(random);
        pair.p1(0, c) = r, pair.p1(1, c) = col;
        pair.p2(0, c) = r + noise(random), pair.p2(1, c) = col - shift + noise(random);
        ++c;
        for (int k = 0; k < lookAlikes; ++k, ++c) {
            pair.p1(0, c) = r, pair.p1(1, c) = col;
            pair.p2(0, c) = row(random), pair.p2(1, c) = sharedCol(random) - shift;
        }
    }
    for (; c < n; ++c) {
        pair.p1(0, c) = row(random), pair.p1(1, c) = anyCol(random);
        pair.p2(0, c) = row(random), pair.p2(1, c) = anyCol(random);
    }
    return pair;
}

bool Accepted(const PagePair& pair, const CParameter& section)
{
    MatchCoords coords(2, std::vector<std::vector<CMatrix<float>>>(2, std::vector<CMatrix<float>>(2)));
    coords[0][1] = {pair.p1, pair.p2};
    CMatrix<int> counts(2, 2);
    counts(0, 1) = pair.p1.nCols();
    CZMRArray<int> size(3);
    size[0] = kRows, size[1] = kCols, size[2] = 3;
    CStatusDlg dialog;
    CPanoramaStatus status;
    status.Create(&dialog, nullptr);
    InlierLists inliers;
    CRANSAC ransac;
    testing::internal::CaptureStderr();
    ransac.Create(inliers, coords, counts, 2, {size, size}, section, status);
    testing::internal::GetCapturedStderr();
    return inliers[0][1].m_nData > 0;
}

}  // namespace

TEST(ShippedParams, APageWithRepeatedLettersJoinsItsNeighbourButNotAStranger)
{
    const CParameter shipped = ShippedRansacSection();
    // Every letter matches its true place and two look-alikes: a third consistent.
    const PagePair overlapping = MakePagePair(150, 2, 0, 900.0f, 1);
    EXPECT_TRUE(Accepted(overlapping, shipped));
    EXPECT_FALSE(Accepted(overlapping, CParameter())) << "the engine's own defaults already join it";
    // Scans of different text in one typeface: the letters of a line may agree by
    // chance, but they are few among the look-alikes.
    const PagePair strangers = MakePagePair(100, 25, 0, 900.0f, 2);
    EXPECT_FALSE(Accepted(strangers, shipped));
}
