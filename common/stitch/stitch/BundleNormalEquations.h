#pragma once
// The damped Gauss-Newton system of one optimisation iteration: N = J^T J and
// g = J^T e over the observations, the Jacobian taken by finite differences with
// each optimised camera's perturbed copies. Variables are the free parameters of
// the optimised images, in image order, in units of their steps.

#include <vector>

#include "Array.h"
#include "BundleObservations.h"
#include "BundleTransfers.h"
#include "CameraTransfer.h"
#include "Matrix.h"

class CCamera;

class BundleNormalEquations {
public:
    // Starts from N = 0 and g = 0; inUse must include every optimised image.
    BundleNormalEquations(const std::vector<CCamera>& cameras, const CZMRArray<int>& optimise,
                          const CZMRArray<int>& inUse);

    int nVariables() const { return m_nVariables; }

    // Adds the observations of one active track that involve an optimised camera.
    void AddTrack(const BundleActiveTrack& track, const std::vector<BundleObservation>& observations);

    const CMatrix<float>& N() const { return m_N; }
    const CMatrix<float>& g() const { return m_g; }

private:
    void AddBlock(int rowOffset, const float* a, int nA, int colOffset, const float* b, int nB);
    void AddGradient(int offset, const float* a, int nA, const float e[2]);

    std::vector<int> m_offset;  // first variable of each optimised image, -1 for the others
    std::vector<int> m_nFree;
    int m_nVariables = 0;
    std::vector<float> m_delta;  // per variable: its perturbation in steps
    BundleTransfers m_transfers;
    // [variable * images in use + slot]: into the perturbed camera from each image in use,
    // and from the perturbed camera into each.
    std::vector<CameraTransfer> m_toPerturbed;
    std::vector<CameraTransfer> m_fromPerturbed;
    std::vector<float> m_U, m_S;  // 2 rows per free parameter, reused for every observation
    CMatrix<float> m_N, m_g;
};
