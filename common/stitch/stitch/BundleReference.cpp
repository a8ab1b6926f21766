/*
 * Chooses the tracks and observations that the current optimisation uses, and measures how well
 * cameras reproduce them. AssignReferencePoints marks the tracks that optimised images see and
 * takes each one's reference from its first observation in an image in use. It flattens their
 * observations in images in use into m_observations. The residual functions transfer each
 * reference point into every observing image and gather squared errors, overall and per image.
 */
#include <cmath>
#include <iostream>

#include "BundleAdjust.h"
#include "BundleTransfers.h"
#include "EngineLog.h"

void CBundleAdjust::AssignReferencePoints()
{
    m_activeTracks.Create(m_nTracks);
    m_activeTracks = 0;
    // A track is active when any optimised image sees it; seen[0] is the track index.
    for (int i = 0; i < m_nImages; ++i)
        if (m_optimise[i])
            for (const CMatrix<int>& seen : m_visible[i])
                m_activeTracks[seen[0]] = 1;

    m_inUse.Create(m_nImages);
    for (int i = 0; i < m_nImages; ++i)
        m_inUse[i] = (m_optimise[i] || m_reference[i]) ? 1 : 0;

    m_observations.tracks.clear();
    m_observations.observations.clear();
    for (int t = 0; t < m_nTracks; ++t) {
        if (!m_activeTracks[t])
            continue;
        const Track& track = m_tracks[t];
        const CMatrix<int>* reference = nullptr;
        // The reference is the first observation, in track order, whose image is in use.
        for (const CMatrix<int>& observation : track)
            if (m_inUse[observation[0]]) {
                reference = &observation;
                break;
            }
        const bool valid = reference != nullptr;
        if (!valid) {
            EngineLogStream() << "AssignReferencePoints::error -- no valid track found\n";
            // Falls back on the track's first observation so that m_refImage and m_refPoints still
            // get a value for this track.
            reference = &track[0];
        }
        const int refImage = (*reference)[0];
        const CMatrix<float>& refPoints = m_interestPoints[refImage];
        m_refImage[t] = refImage;
        m_refPoints(0, t) = refPoints(0, (*reference)[1]);
        m_refPoints(1, t) = refPoints(1, (*reference)[1]);
        // Without a camera in use at its reference the track cannot be evaluated.
        if (!valid)
            continue;

        BundleActiveTrack active{t, refImage, {m_refPoints(0, t), m_refPoints(1, t)}, 0, 0};
        // [first, end) covers the observations appended next, including the reference observation
        // itself.
        active.first = static_cast<int>(m_observations.observations.size());
        for (const CMatrix<int>& observation : track) {
            const int image = observation[0];
            if (!m_inUse[image])
                continue;
            const CMatrix<float>& points = m_interestPoints[image];
            m_observations.observations.push_back({image, {points(0, observation[1]), points(1, observation[1])}});
        }
        active.end = static_cast<int>(m_observations.observations.size());
        m_observations.tracks.push_back(active);
    }
}

namespace {

// Calls visit(observation, reference image, squared transfer error) for every
// observation of the active tracks in an image in use; the reference observation of
// each track lands on itself with error 0.
template <class Visit>
void ForEachTransferError(const BundleObservations& selection, const std::vector<CCamera>& cameras,
                          const CZMRArray<int>& inUse, Visit visit)
{
    const BundleTransfers transfers(cameras, inUse);
    for (const BundleActiveTrack& track : selection.tracks) {
        for (int o = track.first; o < track.end; ++o) {
            const BundleObservation& observation = selection.observations[o];
            if (observation.image == track.refImage) {
                // Reference observations are visited with error 0, so ComputeResidual includes
                // them in its average.
                visit(observation.image, track.refImage, 0.0f);
                continue;
            }
            float t[2];
            transfers.Between(observation.image, track.refImage).Apply(t, track.refPoint);
            const float dx = t[0] - observation.point[0];
            const float dy = t[1] - observation.point[1];
            visit(observation.image, track.refImage, dx * dx + dy * dy);
        }
    }
}

}  // namespace

float CBundleAdjust::ComputeResidual(const std::vector<CCamera>& cameras) const
{
    float sum = 0;
    int count = 0;
    ForEachTransferError(m_observations, cameras, m_inUse, [&](int, int, float squared) {
        sum += squared;
        ++count;
    });
    // RMS over every visit: squared errors of 4 and 0 give sqrt(2), about 1.41.
    return static_cast<float>(std::sqrt(static_cast<double>(sum / static_cast<float>(count))));
}

std::vector<float> CBundleAdjust::ImageResiduals(const std::vector<CCamera>& cameras) const
{
    std::vector<float> sum(m_nImages, 0.0f);
    std::vector<int> count(m_nImages, 0);
    // Each error is charged to both the observing image and the reference image, since either
    // camera may be off. An error of 9 between images 2 and 0 adds 9 to both sums.
    ForEachTransferError(m_observations, cameras, m_inUse, [&](int image, int reference, float squared) {
        if (image == reference)
            return;
        for (int i : {image, reference}) {
            sum[i] += squared;
            ++count[i];
        }
    });
    std::vector<float> rms(m_nImages, 0.0f);
    for (int i = 0; i < m_nImages; ++i)
        if (count[i] > 0)
            rms[i] = static_cast<float>(std::sqrt(static_cast<double>(sum[i] / static_cast<float>(count[i]))));
    return rms;
}
