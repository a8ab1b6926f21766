// Tracks, visibility, match coordinates and inlier filtering on small hand-made matches.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MultiImageMatch.h"

namespace {

using Observation = std::pair<int, int>;  // (image, point) or (track, point)

// A matcher holding n images with the given point counts and no matches yet.
CMultiImageMatch WithPoints(std::vector<int> pointCounts)
{
    CMultiImageMatch match;
    match.m_nImages = static_cast<int>(pointCounts.size());
    for (int count : pointCounts) {
        CMatrix<float> points(2, count);
        for (int p = 0; p < count; ++p)
            points(0, p) = 10.0f * p, points(1, p) = 10.0f * p + 1.0f;
        match.m_interestPoints.push_back(points);
    }
    match.m_matches.assign(match.m_nImages, std::vector<CMatrix<int>>(match.m_nImages));
    match.m_counts.Create(match.m_nImages, match.m_nImages);
    return match;
}

void SetMatches(CMultiImageMatch& match, int k, int l, std::vector<std::pair<int, int>> pairs)
{
    CMatrix<int> m(2, static_cast<int>(pairs.size()));
    for (size_t c = 0; c < pairs.size(); ++c)
        m(0, static_cast<int>(c)) = pairs[c].first, m(1, static_cast<int>(c)) = pairs[c].second;
    match.m_matches[k][l] = m;
    match.m_counts(k, l) = m.nCols();
}

std::vector<std::vector<Observation>> Tracks(const CMultiImageMatch& match)
{
    std::vector<std::vector<Observation>> out;
    for (const Track& track : match.m_tracks) {
        out.emplace_back();
        for (const CMatrix<int>& entry : track) {
            EXPECT_EQ(entry.nRows(), 2);
            EXPECT_EQ(entry.nCols(), 1);
            out.back().emplace_back(entry(0, 0), entry(1, 0));
        }
    }
    return out;
}

std::vector<Observation> Visible(const CMultiImageMatch& match, int image)
{
    std::vector<Observation> out;
    for (const CMatrix<int>& entry : match.m_visible[image])
        out.emplace_back(entry(0, 0), entry(1, 0));
    return out;
}

struct Link {
    int k, l, a, b;  // point a of image k matched to point b of image l, found from k
};

struct TrackCase {
    const char* name;
    std::vector<int> pointCounts;
    std::vector<Link> links;
    std::vector<std::vector<Observation>> expected;
};

class TrackTest : public ::testing::TestWithParam<TrackCase> {};

TEST_P(TrackTest, WalksLinksWhicheverSideFoundThem)
{
    const TrackCase& c = GetParam();
    CMultiImageMatch match = WithPoints(c.pointCounts);
    for (const Link& link : c.links) {
        std::vector<std::pair<int, int>> pairs;
        const CMatrix<int>& old = match.m_matches[link.k][link.l];
        for (int i = 0; i < old.nCols(); ++i)
            pairs.emplace_back(old(0, i), old(1, i));
        pairs.emplace_back(link.a, link.b);
        SetMatches(match, link.k, link.l, pairs);
    }
    match.FindTracks();
    EXPECT_EQ(Tracks(match), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Matches, TrackTest,
    ::testing::Values(
        TrackCase{"BothWaysAndOnward", {3, 3, 2}, {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 2, 0}}, {{{0, 1}, {1, 2}, {2, 0}}}},
        // (0,0) -> (1,0) -> (0,1) -> (2,0) reaches image 0 twice: dropped whole, and (2,0)
        // stays taken, so (1,1) -> (2,0) forms nothing either.
        TrackCase{"TwoPointsOfOneImageDropTheTrack",
                  {2, 2, 2, 2},
                  {{0, 1, 0, 0}, {1, 0, 0, 1}, {0, 2, 1, 0}, {1, 2, 1, 0}, {2, 3, 1, 1}},
                  {{{2, 1}, {3, 1}}}},
        // Found only from image 1's side, as when verification kept the pair that way
        // only: the two points still see one feature, and image 1 must not be placed
        // without it.
        TrackCase{"LinkSeenOnlyFromLaterImage", {1, 1}, {{1, 0, 0, 0}}, {{{0, 0}, {1, 0}}}},
        TrackCase{"ChainFoundFromItsLaterEnds", {1, 1, 1}, {{1, 0, 0, 0}, {2, 1, 0, 0}}, {{{0, 0}, {1, 0}, {2, 0}}}},
        TrackCase{"RepeatedMatchCountsOnce", {1, 1}, {{0, 1, 0, 0}, {0, 1, 0, 0}}, {{{0, 0}, {1, 0}}}},
        TrackCase{"ImageWithoutPoints", {0, 1, 1}, {{1, 2, 0, 0}}, {{{1, 0}, {2, 0}}}}),
    [](const ::testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

TEST(MatchTracksTest, VisibilityListsFollowTrackOrder)
{
    CMultiImageMatch match = WithPoints({2, 2, 1});
    SetMatches(match, 0, 1, {{0, 1}, {1, 0}});
    SetMatches(match, 1, 2, {{0, 0}});
    match.FindTracks();
    match.FindVisible();
    ASSERT_EQ(Tracks(match), (std::vector<std::vector<Observation>>{{{0, 0}, {1, 1}}, {{0, 1}, {1, 0}, {2, 0}}}));
    EXPECT_EQ(Visible(match, 0), (std::vector<Observation>{{0, 0}, {1, 1}}));
    EXPECT_EQ(Visible(match, 1), (std::vector<Observation>{{0, 1}, {1, 0}}));
    EXPECT_EQ(Visible(match, 2), (std::vector<Observation>{{1, 0}}));
}

TEST(MatchTracksTest, MatchCoordsTakePositionsOfBothImages)
{
    CMultiImageMatch match = WithPoints({3, 2});
    SetMatches(match, 0, 1, {{2, 1}, {0, 0}});
    MatchCoords coords;
    match.GetMatchCoords(coords);
    ASSERT_EQ(coords.size(), 2u);
    const CMatrix<float>& inK = coords[0][1][0];
    const CMatrix<float>& inL = coords[0][1][1];
    ASSERT_EQ(inK.nCols(), 2);
    ASSERT_EQ(inL.nCols(), 2);
    EXPECT_EQ(inK(0, 0), 20.0f);  // point 2 of image 0
    EXPECT_EQ(inK(1, 0), 21.0f);
    EXPECT_EQ(inL(0, 0), 10.0f);  // point 1 of image 1
    EXPECT_EQ(inK(0, 1), 0.0f);
    EXPECT_EQ(inL(1, 1), 1.0f);
    EXPECT_EQ(coords[1][0][0].m_nData, 0);
}

TEST(MatchTracksTest, OnlyAcceptedInliersStayInTheirDirection)
{
    CMultiImageMatch match = WithPoints({4, 4});
    SetMatches(match, 0, 1, {{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    SetMatches(match, 1, 0, {{0, 0}, {1, 1}});
    InlierLists inliers(2, std::vector<CZMRArray<int>>(2));
    inliers[0][1].Create(2);
    inliers[0][1][0] = 1, inliers[0][1][1] = 3;
    match.KeepInliers(inliers);
    EXPECT_EQ(match.m_counts(0, 1), 2);
    EXPECT_EQ(match.m_counts(1, 0), 0);
    ASSERT_EQ(match.m_matches[0][1].nCols(), 2);
    EXPECT_EQ(match.m_matches[0][1](0, 0), 1);
    EXPECT_EQ(match.m_matches[0][1](1, 1), 3);
    EXPECT_EQ(match.m_matches[1][0].m_nData, 0);
    EXPECT_EQ(match.nMatchesTotal(), 2);
    EXPECT_EQ(match.nInterestPointsTotal(), 8);
}

// A point of image l may be matched from several images; a match aligned on the
// pixels gets a point of its own, so that the others keep theirs where it was.
TEST(MatchTracksTest, AnAlignedMatchGetsAPointOfItsOwn)
{
    CMultiImageMatch match = WithPoints({3, 3});
    SetMatches(match, 0, 1, {{0, 0}, {1, 1}, {2, 2}});
    InlierLists inliers(2, std::vector<CZMRArray<int>>(2));
    inliers[0][1].Create(2);
    inliers[0][1][0] = 0, inliers[0][1][1] = 2;
    MatchCoords coords;
    match.GetMatchCoords(coords);
    std::vector<std::vector<CMatrix<float>>> aligned(2, std::vector<CMatrix<float>>(2));
    aligned[0][1] = coords[0][1][1];
    aligned[0][1](0, 2) = 20.25f;  // match 2 moved; match 0 stays
    aligned[0][1](1, 2) = 21.5f;
    match.KeepInliers(inliers, &aligned);
    ASSERT_EQ(match.m_matches[0][1].nCols(), 2);
    EXPECT_EQ(match.m_matches[0][1](1, 0), 0);
    ASSERT_EQ(match.m_interestPoints[1].nCols(), 4);
    EXPECT_EQ(match.m_matches[0][1](1, 1), 3);
    EXPECT_EQ(match.m_interestPoints[1](0, 3), 20.25f);
    EXPECT_EQ(match.m_interestPoints[1](1, 3), 21.5f);
    EXPECT_EQ(match.m_interestPoints[1](0, 2), 20.0f);  // the point it was matched with stays
    EXPECT_EQ(match.m_interestPoints[0].nCols(), 3);
}

}  // namespace
