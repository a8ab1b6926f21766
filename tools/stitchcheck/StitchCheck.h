#pragma once
// Judges a stitched picture against the picture its scans were cut from. The
// stitched picture is aligned to the source with the engine's own features (its
// matcher on the pair) and a least-squares homography fit; then
// - where two pieces overlap, both must land on the same pixels: each piece's own
//   matches (those in no other piece) are fitted on their own, and the two fits
//   must agree across the overlap to within a pixel, or the seam shows;
// - the covered area is compared with the source (PSNR), and with a ceiling: the
//   same scans laid into the same pixels by their true placements and feathered.

#include <cstddef>
#include <string>
#include <vector>

#include "Image.h"
#include "ScanSet.h"

namespace stitchcheck {

// (row, col) of the source to (row, col) of the stitched picture: a plane
// homography, since the render camera may see the scans in perspective.
struct Homography {
    double h[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    void Map(double r, double c, double& outR, double& outC) const
    {
        const double w = h[2][0] * r + h[2][1] * c + h[2][2];
        outR = (h[0][0] * r + h[0][1] * c + h[0][2]) / w;
        outC = (h[1][0] * r + h[1][1] * c + h[1][2]) / w;
    }
};

struct SourceMatch {
    double stitchedRow, stitchedCol, sourceRow, sourceCol;
};

struct Alignment {
    Homography sourceToStitched;
    std::vector<SourceMatch> inliers;
    double rms = 1e9;
};

struct SeamOffset {
    double rms = 0;      // over the overlap of the worst pair
    double largest = 0;  // anywhere in any overlap
};

struct Quality {
    double stitchedPsnr = 0;
    double ceilingPsnr = 0;
    long pixels = 0;
};

// Verified feature matches between the stitched picture and the source, both ways.
std::vector<SourceMatch> MatchToSource(const std::string& stitched, const std::string& source);

// Fits, then refits on the matches within a shrinking tolerance.
Alignment Align(const std::vector<SourceMatch>& matches, bool projective = true);

// Where each piece landed: an affine fit of the matches that lie in that piece
// alone, so that its own placement shows, unmixed with its neighbours'.
std::vector<Alignment> PieceFits(const Alignment& alignment, const scangen::ScanSet& set);

// Over the overlap of every two pieces, the distance between the places the two
// pieces' fits give one source point: how far the seam between them is off.
SeamOffset MeasureSeams(const std::vector<Alignment>& fits, const scangen::ScanSet& set);

// Over every pixel of the stitched picture whose source position lies at least
// `margin` pixels inside some piece. The truth is the source there; the ceiling is
// the same pieces laid into the same pixels by their true placements and feathered
// with tent weights, so that it passes through as many resamplings as the stitched
// picture does.
Quality MeasureQuality(const scangen::ScanSet& set, const ZMR::CImage<float>& stitched, const Homography& a,
                       double margin = 3.0);

// Below these the picture cannot be judged: it is not the source, or a piece is
// missing from it.
constexpr std::size_t kFewestMatches = 50, kFewestPieceMatches = 20;

// All of the above for one stitched picture of a set.
struct Verdict {
    bool judged = false;
    std::string problem;  // why it could not be judged
    std::size_t matches = 0;
    double rms = 0;
    std::size_t fewestPieceMatches = 0;
    int weakestPiece = -1;
    SeamOffset seams;
    Quality quality;
};
Verdict Judge(const scangen::ScanSet& set, const std::string& picture);

}  // namespace stitchcheck
