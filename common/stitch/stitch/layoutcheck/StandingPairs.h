#pragma once
// Which scans the pairs still lay together once the pairs that do not stand are taken
// away.

#include <functional>
#include <vector>

// Of `scans`, those the pairs (paired(k, l), k < l) join to the part that the standing
// pairs (stands(k, l)) make largest, less those that only pairs that do not stand join
// to it; a scan no pair joins to it at all stays, for other evidence to judge. Of two
// parts alike, the one of the first scan.
std::vector<int> PlacedByStandingPairs(const std::vector<int>& scans, const std::function<bool(int, int)>& paired,
                                       const std::function<bool(int, int)>& stands);
