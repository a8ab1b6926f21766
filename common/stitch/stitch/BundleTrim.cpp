// Matches the joint adjustment cannot bring together. A pair accepted on a wrong
// model (repeated features, a picture of flat colour) brings matches that lie tens
// or hundreds of pixels from where every other match puts them; least squares
// spreads their pull over the whole group and bends it. They are dropped from their
// tracks, and the group adjusted again without them.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "BundleAdjust.h"
#include "BundleTransfers.h"
#include "EngineLog.h"

namespace {

// Good matches lie within a pixel or two of where the adjusted cameras put them.
constexpr float kFarFloor = 3.0f;   // pixels
constexpr float kFarFactor = 5.0f;  // times the median distance
// Beyond these the cameras do not yet agree with the matches as a whole (a scan
// placed wrong): it is the scan that is off, not its matches, and dropping them would
// hide that.
constexpr float kMostMedian = kFarFloor;  // pixels
constexpr float kMostFarShare = 0.1f;

struct FarObservation {
    int track, image;
};

}  // namespace

int CBundleAdjust::TrimFarObservations()
{
    const BundleTransfers transfers(m_cameras, m_inUse);
    std::vector<float> distances;
    std::vector<FarObservation> candidates;
    std::vector<float> candidateDistances;
    for (const BundleActiveTrack& track : m_observations.tracks)
        for (int o = track.first; o < track.end; ++o) {
            const BundleObservation& observation = m_observations.observations[o];
            if (observation.image == track.refImage)
                continue;
            float t[2];
            transfers.Between(observation.image, track.refImage).Apply(t, track.refPoint);
            const float d = std::hypot(t[0] - observation.point[0], t[1] - observation.point[1]);
            distances.push_back(d);
            candidates.push_back({track.track, observation.image});
            candidateDistances.push_back(d);
        }
    if (distances.empty())
        return 0;
    std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
    const float median = distances[distances.size() / 2];
    if (!(median <= kMostMedian))
        return 0;
    const float limit = std::max(kFarFloor, kFarFactor * median);
    const long far = std::count_if(candidateDistances.begin(), candidateDistances.end(),
                                   [&](float d) { return !(d <= limit); });
    if (static_cast<float>(far) > kMostFarShare * static_cast<float>(candidateDistances.size()))
        return 0;
    int removed = 0;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        // Not a number is as far as it gets.
        if (candidateDistances[k] <= limit)
            continue;
        const FarObservation& far = candidates[k];
        Track& track = m_tracks[far.track];
        track.erase(std::remove_if(track.begin(), track.end(),
                                   [&](const CMatrix<int>& entry) { return entry[0] == far.image; }),
                    track.end());
        std::vector<CMatrix<int>>& seen = m_visible[far.image];
        seen.erase(std::remove_if(seen.begin(), seen.end(),
                                  [&](const CMatrix<int>& entry) { return entry[0] == far.track; }),
                   seen.end());
        ++removed;
    }
    if (removed > 0)
        EngineLogStream() << " Left out " << removed << " matches more than " << limit
                  << " pixels from where the others place them\n";
    return removed;
}
