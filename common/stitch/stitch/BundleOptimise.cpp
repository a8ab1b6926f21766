/*
 * Levenberg-Marquardt over the cameras chosen for optimisation. Each outer iteration rebuilds the
 * normal equations at the current cameras. It then tries damped solves, raising lambda after each
 * failure, until the RMS transfer residual drops or is already acceptable. An accepted improvement
 * lowers lambda for the next iteration. At the end the worst-fitting image in use is reported,
 * which FailedToPlace judges.
 */
#include <cmath>
#include <iostream>

#include "BundleAdjust.h"
#include "BundleNormalEquations.h"
#include "EngineLog.h"
#include "Linalg.h"
#include "LogTime.h"
#include "PanoramaStatus.h"

namespace {

// The progress log, the cancel check and the status update happen once every this many tracks.
constexpr int kTracksPerReport = 2500;
// FailedToPlace compares the worst residual against this multiple of maxError.
constexpr float kFarOffFactor = 4.0f;

struct LMSettings {
    float lambda0, dlambda, maxError, maxDError;
    int maxIterations, maxLMIterations;
    bool drawResiduals, writeToFile;
};

LMSettings ReadSettings(const CParameter& params)
{
    const auto number = [&](const char* name, double lowest, double highest) {
        return static_cast<float>(params.GetInRange(name, lowest, highest));
    };
    // Every iteration costs a pass over all tracks: the counts stay within minutes.
    return {number("lambda0", 0, 1e30),
            number("dlambda", 1, 1e6),
            number("maxError", 0, 1e9),
            number("maxDError", 0, 1e9),
            static_cast<int>(params.GetInRange("maxIterations", 0, 200)),
            static_cast<int>(params.GetInRange("maxLMIterations", 0, 100)),
            params.Getb("drawResiduals"),
            params.Getb("writeToFile")};
}

// x = -(N + lambda I)^-1 g
void SolveDamped(CMatrix<float>& x, const CMatrix<float>& N, const CMatrix<float>& g, float lambda)
{
    // N is copied so that it stays undamped for the next trial with a larger lambda.
    CMatrix<float> damped = N;
    for (int d = 0; d < damped.nRows(); ++d)
        damped(d, d) += lambda;
    SolveLinearSystem(x, damped, g);
    for (int i = 0; i < x.m_nData; ++i)
        x[i] = -x[i];
}

}  // namespace

OptimiseOutcome CBundleAdjust::Optimise(const CZMRArray<int>& optimise, const CZMRArray<int>& reference,
                                        CPanoramaStatus& status)
{
    OptimiseOutcome outcome;
    m_optimise = optimise;
    m_reference = reference;
    // Cameras without free parameters are taken out of optimisation so they add no variables. They
    // still count as in use when marked as reference.
    for (int i = 0; i < m_nImages; ++i)
        if (m_optimise[i] && m_cameras[i].m_nFree < 1)
            m_optimise[i] = 0;
    // This must follow the final m_optimise, since it derives m_inUse and the observation lists
    // from it.
    AssignReferencePoints();
    if (!AnyOptimised()) {
        EngineLogStream() << "Optimise -- no free camera parameters\n";
        return outcome;
    }

    const LMSettings settings = ReadSettings(m_params);
    const std::vector<BundleActiveTrack>& tracks = m_observations.tracks;
    const int nTracks = static_cast<int>(tracks.size());
    float lambda = settings.lambda0;
    bool converged = false;
    bool failed = false;
    for (int iteration = 0; iteration < settings.maxIterations && !converged && !failed; ++iteration) {
        if (settings.drawResiduals)
            for (int k = 0; k < m_nImages; ++k)
                if (m_inUse[k])
                    DrawResiduals(k, iteration);
        if (settings.writeToFile)
            WriteCamerasFile(m_params.Gets("resultsDir") + IterationCamerasFileName(IncludedCount(), iteration), *this);

        // Rebuilt every iteration, because the Jacobian depends on the cameras accepted so far.
        BundleNormalEquations equations(m_cameras, m_optimise, m_inUse);
        for (int c = 0; c < nTracks; ++c) {
            if (c % kTracksPerReport == 0) {
                EngineLogStream() << "   point " << c << " of " << nTracks << "\n";
                // On cancel the default outcome is returned and m_cameras keeps every step
                // accepted before.
                if (status.IsCanceled())
                    return outcome;
                if (status.m_stage == eStageBundleFinal)
                    status.Update(eStageOptimise, iteration * nTracks + c, settings.maxIterations * nTracks);
            }
            equations.AddTrack(tracks[c], m_observations.observations);
        }

        const float e0 = ComputeResidual(m_cameras);
        EngineLogStream() << "ComputeResidual initial error = " << e0 << "\n";
        float e1 = e0;
        bool accepted = false;
        CMatrix<float> x;
        for (int trial = 0; trial < settings.maxLMIterations && !accepted; ++trial) {
            SolveDamped(x, equations.N(), equations.g(), lambda);
            std::vector<CCamera> candidate = m_cameras;
            UpdateCameras(candidate, x);
            e1 = ComputeResidual(candidate);
            logTime(false);
            EngineLogStream() << " err = " << e1 << "; after " << nTracks << " points in iteration: " << iteration << " of "
                      << settings.maxIterations << "\n";
            // An improvement is kept and lambda is divided, for example 1e-3 / 10 = 1e-4. A result
            // that is no better but is below maxError with a rise under maxDError stops the trials
            // with the cameras unchanged. Anything else multiplies lambda and retries.
            if (e1 < e0) {
                accepted = true;
                lambda = lambda / settings.dlambda;
                m_cameras = std::move(candidate);
            } else if (e1 < settings.maxError && e1 - e0 < settings.maxDError) {
                accepted = true;  // no better, but good enough to stop on
            } else {
                lambda = lambda * settings.dlambda;
            }
        }
        if (!accepted) {
            failed = true;
            EngineLogStream() << "LM failed to converge\n"
                      << "lambda = " << lambda << "\n";
            // The loop stops on failure, and e1 reset to e0 means the convergence test sees no
            // change.
            e1 = e0;
        }
        // Convergence needs both a small residual and a small change from the start of the
        // iteration.
        if (static_cast<double>(e1) < settings.maxError &&
            std::fabs(static_cast<double>(e0) - static_cast<double>(e1)) < settings.maxDError)
            converged = true;
    }
    if (!converged) {
        logTime(false);
        EngineLogStream() << "BundleAdjust failed to converge\n";
    }
    // Assigned after WorstPlaced builds its outcome, so the converged flag set next is kept.
    outcome = WorstPlaced(m_cameras);
    outcome.converged = converged;
    return outcome;
}

OptimiseOutcome CBundleAdjust::WorstPlaced(const std::vector<CCamera>& cameras) const
{
    // Ties go to the lowest index: the first image in use is taken, then only a strictly larger
    // residual replaces it.
    const std::vector<float> residuals = ImageResiduals(cameras);
    OptimiseOutcome outcome;
    for (int i = 0; i < m_nImages; ++i)
        if (m_inUse[i] && (outcome.worstImage < 0 || residuals[i] > outcome.worstResidual)) {
            outcome.worstImage = i;
            outcome.worstResidual = residuals[i];
        }
    return outcome;
}

bool CBundleAdjust::FailedToPlace(const OptimiseOutcome& outcome) const
{
    // With maxError 1, placement fails only when the adjustment did not converge and some image is
    // more than 4 pixels off.
    return !outcome.converged &&
           outcome.worstResidual > kFarOffFactor * static_cast<float>(m_params.GetInRange("maxError", 0, 1e9));
}

void CBundleAdjust::UpdateCameras(std::vector<CCamera>& cameras, const CMatrix<float>& x) const
{
    // x is read in the same order as BundleNormalEquations lays out its variables, optimised
    // images in index order with m_nFree entries each. The entries are in step units, which Update
    // scales.
    int offset = 0;
    CMatrix<float> delta;
    for (int i = 0; i < m_nImages; ++i) {
        if (!m_optimise[i])
            continue;
        const int nFree = cameras[i].m_nFree;
        delta.Create(nFree, 1);
        for (int p = 0; p < nFree; ++p)
            delta[p] = x[offset + p];
        cameras[i].Update(delta);
        offset += nFree;
    }
}
