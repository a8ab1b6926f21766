/*
 * Runs the bundle adjustment of one group of overlapping scans. Create first tries a finished
 * cameras file; failing that, StartPlacing seeds the placement from a partial file or a single
 * image. The loop then adds one image at a time: it starts the image from its best placed
 * neighbour, optimises it alone against fixed references with far matches trimmed, and leaves it
 * out when it links by fewer than two tracks or stays far off. A final joint optimisation drops
 * the worst fitting images until the rest agree.
 */
#include <fstream>
#include <iostream>
#include <locale>

#include "BundleAdjust.h"
#include "BundleCamerasFit.h"
#include "EngineError.h"
#include "EngineLog.h"
#include "LogTime.h"
#include "NumberText.h"
#include "PanoramaStatus.h"

namespace {

// A similarity needs two points to be fixed.
constexpr int kFewestLinkingTracks = 2;
// Matches far off are dropped and the group adjusted again at most this often.
constexpr int kTrimRounds = 3;

void ReportMisfit(const std::string& path)
{
    EngineLogStream() << "CBundleAdjust -- " << path << " does not fit the images of this run; ignored\n";
}

}  // namespace

void CBundleAdjust::Create(const CMultiImageMatch& match, const CParameter& params, CPanoramaStatus& status)
{
    Create(MatchesOf(match), params, status);
}

void CBundleAdjust::Create(const BundleMatches& matches, const CParameter& params, CPanoramaStatus& status)
{
    m_params.SetNamed(params, "bundle");
    // writeToFile is read from the whole parameter set, not from its "bundle" section.
    m_params.Set("writeToFile", params.Getb("writeToFile"));
    TakeMatches(matches);

    const int componentNum = static_cast<int>(m_params.GetInRange("componentNum", 0, kMostImages));
    const int nGroups = static_cast<int>(matches.components.size());
    // With 3 groups, componentNum 0 to 2 is accepted and 3 throws.
    if (componentNum < 0 || componentNum >= nGroups)
        throw CEngineError("CBundleAdjust -- componentNum " + NumToString(componentNum) + " is not one of the " +
                           NumToString(nGroups) + " groups of overlapping images");
    const std::vector<int>& members = matches.components[componentNum];
    // wholeGroup keeps the starting size; groupSize drops with each image left out, and the final
    // check compares the two.
    const int wholeGroup = static_cast<int>(members.size());
    int groupSize = wholeGroup;
    CZMRArray<int> group(m_nImages);
    for (int image : members)
        group[image] = 1;

    // A fitting finished file replaces the camera set and skips all optimisation.
    if (ReadFinishedCameras(group))
        return;

    CZMRArray<int> placed(m_nImages);
    int i = StartPlacing(group, placed);
    if (i == 0)
        return;
    const int cameraEnd = static_cast<int>(m_params.GetInRange("cameraEnd", 0, kMostImages));
    // cameraEnd 0 sets no limit; cameraEnd 5 stops the loop once five images are placed, and the
    // rest stay unplaced through the final adjustment.
    const int end = cameraEnd != 0 ? cameraEnd : groupSize;
    const bool initPairwise = m_params.Getb("initPairwise");
    const int jointEachIter = static_cast<int>(m_params.GetInRange("jointEachIter", 0, kMostImages));
    const bool writeToFile = m_params.Getb("writeToFile");
    const std::string resultsDir = m_params.Gets("resultsDir");

    // i counts placed images and grows only on a placement, while each image left out lowers
    // groupSize, so every pass brings the loop's end nearer.
    while (i < groupSize && i < end) {
        logTime(false);
        EngineLogStream() << "[ Image " << i + 1 << " of " << groupSize << " ]\n";
        if (status.IsCanceled())
            return;
        status.Update(eStageBundleImage, i + 1, groupSize);

        int ref = -1, next = -1;
        if (!GetBestNextImage(ref, next, group, placed)) {
            EngineLogStream() << " No further image of the group overlaps the placed ones\n";
            break;
        }
        InitialiseImage(next, ref);
        CZMRArray<int> optimise(m_nImages);
        optimise[next] = 1;
        m_params.Set("resultsName", NumToStringWidth(i - 1, 2) + "_im" + NumToStringWidth(next, 2));
        CZMRArray<int> reference(m_nImages);
        // initPairwise fits the new image against its neighbour alone; otherwise every placed
        // image is a reference.
        if (initPairwise)
            reference[ref] = 1;
        else
            reference = placed;
        m_included = placed;
        // The new image is included so that its observations are selected; LeaveOut clears the
        // flag again if it is not placed.
        m_included[next] = 1;
        const OptimiseOutcome outcome = OptimiseTrimmed(optimise, reference, status);
        if (status.IsCanceled())
            return;
        if (LinkingTracks() < kFewestLinkingTracks) {
            // Its matches with the placed images formed no usable track (all through
            // two points of one image): the camera would stay a copy of its
            // neighbour's, and the picture would show it on top of that one.
            EngineLogStream() << " Image " << next << " shares no usable track with the placed images; left out\n";
            LeaveOut(next, group, groupSize);
            continue;
        }
        if (FailedToPlace(outcome)) {
            EngineLogStream() << " Image " << next << " (" << m_imageFiles[next].OriginalFilename()
                      << ") cannot be placed: after the adjustment its matches still lie " << outcome.worstResidual
                      << " pixels apart; left out\n";
            LeaveOut(next, group, groupSize);
            continue;
        }

        placed[next] = 1;
        ++i;
        // With jointEachIter 3, a joint optimisation follows the 3rd, 6th, ... placement; it can
        // leave images out, so i becomes the count still included.
        if (jointEachIter > 0 && i % jointEachIter == 0) {
            EngineLogStream() << " Optimise all images\n";
            i = OptimisePlaced(placed, group, groupSize, status);
            if (status.IsCanceled())
                return;
        }
        if (writeToFile)
            WriteCamerasFile(resultsDir + PlacedCamerasFileName(i), *this);
    }

    logTime(false);
    EngineLogStream() << "[ Final bundle adjustment ]\n";
    if (status.IsCanceled())
        return;
    status.Update(eStageBundleFinal, 0, 3);
    // A run resumed with the whole group placed has named no image yet.
    if (!m_params.Exists("resultsName"))
        m_params.Set("resultsName", "final");
    // Runs even when the loop broke early, over whatever was placed.
    i = OptimisePlaced(placed, group, groupSize, status);
    if (status.IsCanceled())
        return;
    // One scan alone is no stitch: better a clear error than a copy of it.
    if (groupSize < wholeGroup && i < 2)
        throw CEngineError("No two of the scans can be placed together: the matches between them disagree, so "
                           "they cannot be joined into one picture");
    // Written only when every image not left out is included, so a loop cut short writes no final
    // file.
    if (i == groupSize && writeToFile)
        WriteCamerasFile(resultsDir + FinalCamerasFileName(), *this);
}

void CBundleAdjust::LeaveOut(int image, CZMRArray<int>& group, int& groupSize)
{
    // The camera goes back to a default so no optimised state of it remains.
    m_cameras[image] = CCamera();
    m_included[image] = 0;
    group[image] = 0;
    --groupSize;
}

OptimiseOutcome CBundleAdjust::OptimiseTrimmed(const CZMRArray<int>& optimise, const CZMRArray<int>& reference,
                                               CPanoramaStatus& status)
{
    // A new scan starts where its best neighbour's matches put it, so matches of a
    // wrong pair already lie far off before they can pull it away from there.
    m_optimise = optimise;
    m_reference = reference;
    AssignReferencePoints();
    // The first trim judges the starting cameras; afterwards each of at most kTrimRounds extra
    // optimisations runs only when a trim dropped something.
    TrimFarObservations();
    OptimiseOutcome outcome = Optimise(optimise, reference, status);
    for (int round = 0; round < kTrimRounds && !status.IsCanceled() && TrimFarObservations() > 0; ++round)
        outcome = Optimise(optimise, reference, status);
    return outcome;
}

int CBundleAdjust::OptimisePlaced(CZMRArray<int>& placed, CZMRArray<int>& group, int& groupSize,
                                  CPanoramaStatus& status)
{
    OptimiseOutcome outcome = OptimiseTrimmed(placed, placed, status);
    while (!status.IsCanceled() && FailedToPlace(outcome) && IncludedCount() >= 2) {
        const int worst = outcome.worstImage;
        EngineLogStream() << " Image " << worst << " (" << m_imageFiles[worst].OriginalFilename()
                  << ") does not fit the others: after the adjustment its matches still lie "
                  << outcome.worstResidual << " pixels apart; left out\n";
        LeaveOut(worst, group, groupSize);
        placed[worst] = 0;
        // Stops before optimising a lone image, which has nothing to be compared with.
        if (IncludedCount() < 2)
            break;
        outcome = Optimise(placed, placed, status);
    }
    return IncludedCount();
}

int CBundleAdjust::LinkingTracks() const
{
    int linking = 0;
    for (const BundleActiveTrack& track : m_observations.tracks)
        linking += track.end - track.first >= 2 ? 1 : 0;
    return linking;
}

bool CBundleAdjust::ReadFittingCameras(std::istream& file, const CZMRArray<int>& group, bool finished,
                                       CameraSet& set)
{
    file >> set;
    // fail() catches text that does not parse, before the set's shape is tested.
    if (file.fail() || !CamerasFitRun(set.m_cameras, set.m_included, group, finished))
        return false;
    std::vector<CZMRArray<int>> sizes(m_nImages);
    for (int i = 0; i < m_nImages; ++i)
        if (set.m_included[i])
            sizes[i] = ImageSize(i);
    if (!CamerasFitImageSizes(set.m_cameras, set.m_included, sizes))
        return false;
    // Used as it is, a finished file must also place this run's matches: scans of the
    // same sizes from another set would otherwise be rendered with its cameras.
    return !finished || !FailedToPlace(PlacementUnder(set));
}

OptimiseOutcome CBundleAdjust::PlacementUnder(const CameraSet& set)
{
    // Overwrites the adjuster's optimise and reference flags and its selection with those of the
    // file's included images.
    m_optimise = set.m_included;
    m_reference = set.m_included;
    AssignReferencePoints();
    return WorstPlaced(set.m_cameras);
}

bool CBundleAdjust::ReadFinishedCameras(const CZMRArray<int>& group)
{
    const std::string path = m_params.Gets("resultsDir") + FinalCamerasFileName();
    std::ifstream file(path);
    // The classic locale reads numbers the same whatever the global locale's decimal separator.
    file.imbue(std::locale::classic());
    // No file is the usual case and passes silently; a file that exists but does not fit is
    // reported.
    if (!file)
        return false;
    EngineLogStream() << "[ Read final cameras ]\n";
    CameraSet set;
    if (!ReadFittingCameras(file, group, true, set)) {
        ReportMisfit(path);
        return false;
    }
    static_cast<CameraSet&>(*this) = std::move(set);
    return true;
}

// The images placed before the loop: those of the "cameraBegin" file, or the image
// with the most matches. Returns their number; 0 when nothing can be placed.
int CBundleAdjust::StartPlacing(const CZMRArray<int>& group, CZMRArray<int>& placed)
{
    const int cameraBegin = static_cast<int>(m_params.GetInRange("cameraBegin", 0, kMostImages));
    if (cameraBegin > 0) {
        // cameraBegin n reads the file written after n placements; a missing or misfitting one
        // falls back to a fresh start.
        const std::string path = m_params.Gets("resultsDir") + PlacedCamerasFileName(cameraBegin);
        std::ifstream file(path);
        file.imbue(std::locale::classic());
        if (file) {
            EngineLogStream() << "read cameras file...\n";
            CameraSet set;
            if (ReadFittingCameras(file, group, false, set)) {
                static_cast<CameraSet&>(*this) = std::move(set);
                EngineLogStream() << "done\n";
                // The file's included images count as placed, and their count becomes Create's i.
                placed = m_included;
                return IncludedCount();
            }
            ReportMisfit(path);
        }
    }

    int ref = -1, next = -1;
    if (!GetBestNextImage(ref, next, group, placed)) {
        EngineLogStream() << "CBundleAdjust -- no two images of the group share a match; nothing placed\n";
        return 0;
    }
    SetInitImage(ref);
    // Only ref is placed; the loop picks the second image with its own GetBestNextImage.
    placed[ref] = 1;
    m_included = placed;
    return 1;
}
