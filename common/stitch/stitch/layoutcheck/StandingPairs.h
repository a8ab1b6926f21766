#pragma once
// Which scans the pairs lay together once the pairs that do not stand are taken away.

#include <functional>
#include <vector>

// Of `scans`, those the standing pairs among them (paired(k, l) and stands(k, l), k < l)
// join into the part of the most scans; of two parts alike, the one of the first scan.
// Every scan where no pair joins any two: then pairs tell nothing.
std::vector<int> PlacedByStandingPairs(const std::vector<int>& scans, const std::function<bool(int, int)>& paired,
                                       const std::function<bool(int, int)>& stands);
