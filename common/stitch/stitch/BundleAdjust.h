#pragma once
// CBundleAdjust: gives every scan of one overlapping group a camera so that the
// matcher's tracks land consistently. Images are placed one at a time, each new
// camera starting from its best placed neighbour's, moved as their shared tracks
// say, and refined by Levenberg-Marquardt; a final joint refinement of all placed cameras ends the run.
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

// How an optimisation ended: whether it met its convergence test, and the image of
// it whose matches its cameras leave furthest apart (RMS, in pixels; -1 and 0 when
// nothing was evaluated).
struct OptimiseOutcome {
    bool converged = false;
    int worstImage = -1;
    float worstResidual = 0.0f;
};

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
    // next starts from ref's camera, turned, scaled and moved by the similarity their
    // shared tracks give (a plain copy when they share fewer than two).
    void InitialiseImage(int next, int ref);
    // S (3 x 3) maps the (x, y) positions of the tracks seen in `from` onto those in
    // `to`: a least-squares similarity; false when fewer than two tracks are shared.
    bool PairSimilarity(CMatrix<float>& S, int from, int to) const;

    // Refines the cameras flagged in optimise against the observations in the images of
    // both sets.
    OptimiseOutcome Optimise(const CZMRArray<int>& optimise, const CZMRArray<int>& reference,
                             CPanoramaStatus& status);
    // An optimisation that ends unconverged with an image this far off (4 x
    // "maxError") has not found where that scan lies: rendered, it is a wrong picture.
    bool FailedToPlace(const OptimiseOutcome& outcome) const;
    // The image of the current selection worst placed under these cameras.
    OptimiseOutcome WorstPlaced(const std::vector<CCamera>& cameras) const;
    void AssignReferencePoints();
    // RMS transfer error in pixels of the current selection under these cameras.
    float ComputeResidual(const std::vector<CCamera>& cameras) const;
    // Per image, the RMS of the transfer errors it takes part in (as the observing or
    // the reference image) in the current selection; 0 for images without any.
    std::vector<float> ImageResiduals(const std::vector<CCamera>& cameras) const;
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
    // Full-size [rows, columns, ...] of an image, read when not yet known.
    CZMRArray<int> ImageSize(int image);
    bool ReadFinishedCameras(const CZMRArray<int>& group);
    // Reads an opened cameras file into set; false when it does not read or does not
    // fit this run: its images (exactly the group when finished), their sizes, and for
    // a finished file, which is used as it is, this run's matches.
    bool ReadFittingCameras(std::istream& file, const CZMRArray<int>& group, bool finished, CameraSet& set);
    // How far the matches among the set's included images lie apart under its cameras.
    OptimiseOutcome PlacementUnder(const CameraSet& set);
    int StartPlacing(const CZMRArray<int>& group, CZMRArray<int>& placed);
    int IncludedCount() const;
    // Drops an image from the group being placed, camera and all.
    void LeaveOut(int image, CZMRArray<int>& group, int& groupSize);
    // Optimises all placed images together; while that leaves them far off, the image
    // worst placed is left out and the rest optimised again. Returns how many are left.
    int OptimisePlaced(CZMRArray<int>& placed, CZMRArray<int>& group, int& groupSize, CPanoramaStatus& status);
    // Optimise, then while matches lie far off, without them (at most a few rounds).
    OptimiseOutcome OptimiseTrimmed(const CZMRArray<int>& optimise, const CZMRArray<int>& reference,
                                    CPanoramaStatus& status);
    // Drops from their tracks the observations of the last optimisation that its
    // cameras leave far from their reference (more than a few pixels, and many
    // times the median); returns how many.
    int TrimFarObservations();
    // Active tracks of the last optimisation seen in two images in use or more.
    int LinkingTracks() const;
    bool AnyOptimised() const;

    BundleObservations m_observations;
};
