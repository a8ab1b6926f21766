#pragma once
// CBundleAdjust: gives every scan of one overlapping group a camera so that the
// matcher's tracks land consistently. Images are placed one at a time, each new
// camera starting as a copy of its best placed neighbour and refined by
// Levenberg-Marquardt; a final joint refinement of all placed cameras ends the run.
// The adjuster is the CameraSet it produces (cameras and included-image flags, which
// the renderer takes and the cameras files hold) plus the matches it works from;
// cameras files are written and read through the CameraSet text form.

#include <string>
#include <vector>

#include "Array.h"
#include "BundleMatches.h"
#include "BundleObservations.h"
#include "Camera.h"
#include "CameraFile.h"
#include "ImageFile.h"
#include "Matrix.h"
#include "Parameter.h"

class CPanoramaStatus;

// The most images a setting that counts or numbers them ("cameraEnd", say) may name.
constexpr int kMostImages = 10000;

class CBundleAdjust : public CameraSet {
public:
    // Keeps a reference to the image list, which must outlive the adjuster.
    explicit CBundleAdjust(std::vector<CImageFile<float>>& images);

    // Places the images of the group "componentNum" (section "bundle" of params).
    void Create(const CMultiImageMatch& match, const CParameter& params, CPanoramaStatus& status);
    void Create(const BundleMatches& matches, const CParameter& params, CPanoramaStatus& status);
    // Copies the matcher's records and starts every image with a default camera, nothing
    // included: the first step of Create.
    void TakeMatches(const BundleMatches& matches);

    // With nothing placed: ref = the group image with the most matches, next = its best
    // partner. Otherwise next = the unplaced group image sharing the most matches with a
    // placed one, ref = that placed image. False (ref and next untouched) when no pair
    // with a match exists.
    bool GetBestNextImage(int& ref, int& next, const CZMRArray<int>& group, const CZMRArray<int>& placed) const;
    void SetInitImage(int image);
    void InitialiseImage(int next, int ref);

    // Refines the cameras flagged in optimise against the observations in the images of
    // both sets.
    void Optimise(const CZMRArray<int>& optimise, const CZMRArray<int>& reference, CPanoramaStatus& status);
    void AssignReferencePoints();
    // RMS transfer error in pixels of the current selection under these cameras.
    float ComputeResidual(const std::vector<CCamera>& cameras) const;
    // x in step units, the optimised images' free parameters in image order.
    void UpdateCameras(std::vector<CCamera>& cameras, const CMatrix<float>& x) const;
    void DrawResiduals(int image, int iteration);
    void DumpCameraParams(const std::vector<CCamera>& cameras) const;
    // The selection of the last AssignReferencePoints, flattened.
    const BundleObservations& Observations() const { return m_observations; }

    CMatrix<int> m_nMatches;
    std::vector<Track> m_tracks;
    VisibilityLists m_visible;
    InterestPoints m_interestPoints;  // row 0 x (column), row 1 y (row)
    std::vector<CImageFile<float>>& m_imageFiles;
    int m_nImages = 0;
    int m_nTracks = 0;
    CZMRArray<int> m_optimise;
    CZMRArray<int> m_reference;
    CZMRArray<int> m_inUse;
    CZMRArray<int> m_activeTracks;
    CMatrix<float> m_refPoints;
    CZMRArray<int> m_refImage;
    CParameter m_params;

private:
    bool ReadFinishedCameras(const CZMRArray<int>& group);
    int StartPlacing(const CZMRArray<int>& group, CZMRArray<int>& placed);
    int IncludedCount() const;
    // Active tracks of the last optimisation seen in two images in use or more.
    int LinkingTracks() const;
    bool AnyOptimised() const;

    BundleObservations m_observations;
};
