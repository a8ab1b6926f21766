/*
 * Tests CConnectedComponent. Create groups images linked by a positive count in either direction
 * and leaves out unlinked images. Groups are listed largest first, with equal sizes in the order
 * found, and a summary goes to stderr. AddNeighbours grows a membership set by one ring of links.
 */
#include "ConnectedComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct GroupCase {
    const char* name;
    int nImages;
    std::vector<std::pair<int, int>> links;  // (k, l): counts(k, l) > 0
    ComponentList expected;
};

// Each GroupCase below becomes one test, named by its name field.
class GroupTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupTest, GroupsLinkedImagesLargestFirst)
{
    const GroupCase& c = GetParam();
    CMatrix<int> counts(c.nImages, c.nImages);
    // Any positive count makes a link; the same value is used for every link.
    for (const auto& link : c.links)
        counts(link.first, link.second) = 7;
    CConnectedComponent groups;
    // Create reports to stderr; the capture keeps that report out of the test output and is then
    // thrown away.
    testing::internal::CaptureStderr();
    groups.Create(counts, c.nImages);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(groups.m_components, c.expected);
}

// In the first case image 1 has no link and appears in no group; in LaterLargerGroupMovesFirst {0,
// 1} is found first but the four-image group goes ahead of it.
INSTANTIATE_TEST_SUITE_P(
    Links, GroupTest,
    ::testing::Values(
        GroupCase{"OneWayLinkJoinsPairAndLeavesLoner", 3, {{0, 2}}, {{0, 2}}},
        GroupCase{"BackwardLinkSuffices", 2, {{1, 0}}, {{0, 1}}},
        GroupCase{"NoVerifiedPair", 3, {}, {}},
        GroupCase{"TripleBeforePair", 5, {{3, 4}, {0, 1}, {2, 1}}, {{0, 1, 2}, {3, 4}}},
        GroupCase{"EqualSizesKeepOrderFound", 4, {{2, 3}, {0, 1}}, {{0, 1}, {2, 3}}},
        GroupCase{"ChainNeedsSeveralPasses", 4, {{2, 3}, {1, 2}, {0, 1}}, {{0, 1, 2, 3}}},
        GroupCase{"LaterLargerGroupMovesFirst", 6, {{0, 1}, {2, 3}, {3, 4}, {5, 4}}, {{2, 3, 4, 5}, {0, 1}}},
        GroupCase{"NoImages", 0, {}, {}}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST(ConnectedComponentTest, ReportsCountAndMembers)
{
    CMatrix<int> counts(4, 4);
    counts(0, 2) = 3;
    counts(3, 1) = 1;
    CConnectedComponent groups;
    testing::internal::CaptureStderr();
    groups.Create(counts, 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              " Found 2 connected components \n 0 2 \n 1 3 \n");

    CConnectedComponent none;
    testing::internal::CaptureStderr();
    none.Create(CMatrix<int>(2, 2), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " Found 0 connected components \n");
}

TEST(ConnectedComponentTest, AddNeighboursGrowsOneRingBothDirections)
{
    // 0 -> 1 and 2 -> 1: from {0} one pass reaches 1, the next also 2.
    CMatrix<int> counts(4, 4);
    counts(0, 1) = 5;
    counts(2, 1) = 5;
    CZMRArray<bool> members(4);
    members[0] = true;
    CConnectedComponent groups;
    // The first pass follows 0 -> 1 forward; the second reaches 2 through the backward link 2 ->
    // 1, and image 3 has no link.
    const CZMRArray<bool> ring1 = groups.AddNeighbours(members, counts, 4);
    const CZMRArray<bool> ring2 = groups.AddNeighbours(ring1, counts, 4);
    EXPECT_EQ(std::vector<bool>(ring1.m_pData, ring1.m_pData + 4), (std::vector<bool>{1, 1, 0, 0}));
    EXPECT_EQ(std::vector<bool>(ring2.m_pData, ring2.m_pData + 4), (std::vector<bool>{1, 1, 1, 0}));
    // AddNeighbours returns a new array and leaves its argument unchanged.
    EXPECT_FALSE(members[1]);  // the input is left as it was
}

}  // namespace
