/*
 * Keeps the scans that the standing pairs join into the biggest part, testing each pair once with
 * the smaller scan first; when no two scans pair at all, every scan is returned.
 */
#include "StandingPairs.h"

#include <algorithm>

#include "ScanParts.h"

std::vector<int> PlacedByStandingPairs(const std::vector<int>& scans, const std::function<bool(int, int)>& paired,
                                       const std::function<bool(int, int)>& stands)
{
    // One past the largest scan, so that every scan can index the parts; scans {2, 5} give 6.
    const int n = scans.empty() ? 0 : *std::max_element(scans.begin(), scans.end()) + 1;
    ScanParts standing(n);
    bool anyPair = false;
    for (std::size_t i = 0; i < scans.size(); ++i)
        for (std::size_t j = i + 1; j < scans.size(); ++j) {
            const int k = std::min(scans[i], scans[j]), l = std::max(scans[i], scans[j]);
            if (!paired(k, l))
                continue;
            anyPair = true;
            if (stands(k, l))
                standing.Join(k, l);
        }
    if (!anyPair)
        return scans;
    int largest = -1, most = 0;
    for (int a : scans) {
        const int count = static_cast<int>(
            std::count_if(scans.begin(), scans.end(), [&](int b) { return standing.Joined(a, b); }));
        // The strict greater-than keeps the first scan among parts of equal size: with parts {1,
        // 3} and {2, 4}, scan 1 wins.
        if (count > most)
            largest = a, most = count;
    }
    std::vector<int> placed;
    for (int scan : scans)
        if (standing.Joined(largest, scan))
            placed.push_back(scan);
    return placed;
}
