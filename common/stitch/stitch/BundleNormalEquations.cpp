/*
 * The constructor lays out the variables and builds, once, the transfers into and out of each
 * optimised camera's perturbed copies. AddTrack is then called for each active track. For each
 * observation it takes the difference between the perturbed and unperturbed transfer errors,
 * giving two Jacobian rows per free parameter. AddBlock and AddGradient fold those rows into N and
 * g.
 */
#include "BundleNormalEquations.h"

#include <algorithm>

#include "Camera.h"

BundleNormalEquations::BundleNormalEquations(const std::vector<CCamera>& cameras, const CZMRArray<int>& optimise,
                                             const CZMRArray<int>& inUse)
    : m_offset(cameras.size(), -1), m_nFree(cameras.size(), 0), m_transfers(cameras, inUse)
{
    const int n = static_cast<int>(cameras.size());
    int mostFree = 0;
    for (int i = 0; i < n; ++i) {
        if (!optimise[i])
            continue;
        // The variables of consecutive optimised images are contiguous: with 3 free parameters in
        // image 0 and 4 in image 2, and image 1 not optimised, the offsets are 0 and 3 and
        // m_nVariables ends at 7.
        m_offset[i] = m_nVariables;
        m_nFree[i] = cameras[i].m_nFree;
        m_nVariables += m_nFree[i];
        mostFree = std::max(mostFree, m_nFree[i]);
    }

    const int k = m_transfers.nInUse();
    m_delta.reserve(m_nVariables);
    // The tables are filled variable by variable, with k entries each in ascending image order,
    // which matches the slot order. AddTrack's [v * k + slot] indexing relies on this layout.
    m_toPerturbed.reserve(static_cast<size_t>(m_nVariables) * k);
    m_fromPerturbed.reserve(static_cast<size_t>(m_nVariables) * k);
    std::vector<CCamera> perturbed;
    CZMRArray<float> delta;
    for (int i = 0; i < n; ++i) {
        if (m_offset[i] < 0)
            continue;
        cameras[i].GetDerivCameras(perturbed, delta);
        for (int p = 0; p < m_nFree[i]; ++p) {
            m_delta.push_back(delta[p]);
            for (int other = 0; other < n; ++other)
                if (inUse[other])
                    m_toPerturbed.emplace_back(perturbed[p], cameras[other]);
            for (int other = 0; other < n; ++other)
                if (inUse[other])
                    m_fromPerturbed.emplace_back(cameras[other], perturbed[p]);
        }
    }

    // Sized for the camera with the most free parameters, so one allocation serves every
    // observation of every track.
    m_U.assign(2 * mostFree, 0.0f);
    m_S.assign(2 * mostFree, 0.0f);
    m_N.Create(m_nVariables, m_nVariables);
    m_g.Create(m_nVariables, 1);
}

void BundleNormalEquations::AddTrack(const BundleActiveTrack& track,
                                     const std::vector<BundleObservation>& observations)
{
    const int r = track.refImage;
    const float* y = track.refPoint;
    const int offsetR = m_offset[r];
    const int k = m_transfers.nInUse();
    for (int o = track.first; o < track.end; ++o) {
        const BundleObservation& observation = observations[o];
        const int i = observation.image;
        const int offsetI = m_offset[i];
        // An observation in the reference image has no transfer error to differentiate, and one
        // where neither camera is optimised adds nothing to N or g.
        if (i == r || (offsetI < 0 && offsetR < 0))
            continue;
        const float* x = observation.point;
        float t[2];
        // e is where image i's camera puts the reference point, minus where the point was
        // measured.
        m_transfers.Between(i, r).Apply(t, y);
        const float e[2] = {t[0] - x[0], t[1] - x[1]};

        if (offsetI >= 0) {
            const int slotR = m_transfers.Slot(r);
            for (int p = 0; p < m_nFree[i]; ++p) {
                const int v = offsetI + p;
                m_toPerturbed[static_cast<size_t>(v) * k + slotR].Apply(t, y);
                // Forward difference: (t - x) - e is the move of the transferred point. Dividing
                // by m_delta gives a derivative per step, so a move of 0.02 pixels over a delta of
                // 0.01 gives 2 pixels per step.
                m_U[2 * p] = ((t[0] - x[0]) - e[0]) / m_delta[v];
                m_U[2 * p + 1] = ((t[1] - x[1]) - e[1]) / m_delta[v];
            }
            AddBlock(offsetI, m_U.data(), m_nFree[i], offsetI, m_U.data(), m_nFree[i]);
            AddGradient(offsetI, m_U.data(), m_nFree[i], e);
        }
        if (offsetR >= 0) {
            const int slotI = m_transfers.Slot(i);
            for (int p = 0; p < m_nFree[r]; ++p) {
                const int v = offsetR + p;
                // Perturbing the reference camera changes the source side of the transfer, so its
                // rows come from the fromPerturbed table.
                m_fromPerturbed[static_cast<size_t>(v) * k + slotI].Apply(t, y);
                m_S[2 * p] = ((t[0] - x[0]) - e[0]) / m_delta[v];
                m_S[2 * p + 1] = ((t[1] - x[1]) - e[1]) / m_delta[v];
            }
            AddBlock(offsetR, m_S.data(), m_nFree[r], offsetR, m_S.data(), m_nFree[r]);
            AddGradient(offsetR, m_S.data(), m_nFree[r], e);
        }
        if (offsetI >= 0 && offsetR >= 0) {
            // Both cross blocks are added so that N stays symmetric when both cameras are
            // optimised.
            AddBlock(offsetI, m_U.data(), m_nFree[i], offsetR, m_S.data(), m_nFree[r]);
            AddBlock(offsetR, m_S.data(), m_nFree[r], offsetI, m_U.data(), m_nFree[i]);
        }
    }
}

// N(rowOffset + a, colOffset + b) += a-th row of A . b-th row of B, rows of two values.
void BundleNormalEquations::AddBlock(int rowOffset, const float* a, int nA, int colOffset, const float* b, int nB)
{
    // Row p of each matrix is the pair (x, y) of error derivatives for parameter p. Each entry of
    // N adds the dot product of two such pairs.
    for (int p = 0; p < nA; ++p) {
        float* row = m_N.elementReference(rowOffset + p, colOffset);
        for (int q = 0; q < nB; ++q)
            row[q] += a[2 * p] * b[2 * q] + a[2 * p + 1] * b[2 * q + 1];
    }
}

void BundleNormalEquations::AddGradient(int offset, const float* a, int nA, const float e[2])
{
    // g accumulates J^T e without a sign change; SolveDamped negates the solution instead.
    for (int p = 0; p < nA; ++p)
        m_g(offset + p, 0) += a[2 * p] * e[0] + a[2 * p + 1] * e[1];
}
