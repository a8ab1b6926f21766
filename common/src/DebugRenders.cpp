/*
 * Renders diagnostic JPEG pictures from the cameras files that bundle adjustment leaves in its
 * results folder. DebugRenderRangeOf turns the renderer's "cameraBegin" and "cameraEnd" into a
 * range of placed-image counts. RenderDebugPictures walks that range once for per-image files and
 * once for per-iteration files. For each file it reads the cameras into a fresh CBundleAdjust
 * through ReadCameras, renders them with RenderCameras and hands the picture to WriteDebugPicture.
 * A file that is missing or fails the checks is logged and skipped, and a cancel seen on the
 * status ends the walk with false.
 */
#include "DebugRenders.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <locale>

#include "BundleAdjust.h"
#include "BundleCamerasFit.h"
#include "Camera.h"
#include "EngineLog.h"
#include "JpegFile.h"
#include "NumberText.h"
#include "PanoramaStatus.h"
#include "Render.h"

namespace {

// The range never starts below this, so a "cameraBegin" of 0 or 1 still starts at the file
// numbered 2.
constexpr int kFirstCamerasFile = 2;  // one placed image has nothing to show
constexpr int kDebugQuality = 85;

// Missing means the file could not be opened, Unreadable means it opened but failed parsing or a
// check. In the iteration walk, Missing ends the walk over j, while Unreadable skips only that one
// file.
enum class CamerasRead { Missing, Unreadable, Read };

// A file that opens but does not hold one camera and flag per image, some placed,
// each placed one complete and made for its scan's size, would render nothing
// sensible or fail the whole stitch.
CamerasRead ReadCameras(const std::string& path, CBundleAdjust& adjuster)
{
    std::ifstream file(path);
    if (!file)
        return CamerasRead::Missing;
    // The classic locale keeps number parsing independent of the process's global locale, so a
    // decimal comma setting cannot break the read.
    file.imbue(std::locale::classic());
    file >> adjuster;
    CZMRArray<int> anyImage(static_cast<int>(adjuster.m_imageFiles.size()));
    anyImage = 1;
    // Short-circuit: a stream that failed while reading is never passed to CamerasFitRun.
    if (file.fail() || !CamerasFitRun(adjuster.m_cameras, adjuster.m_included, anyImage, false))
        return CamerasRead::Unreadable;
    // Sizes are pushed in the order of m_imageFiles, so entry i belongs to image i when
    // CamerasFitImageSizes gives the final verdict.
    std::vector<CZMRArray<int>> sizes;
    for (const CImageFile<float>& image : adjuster.m_imageFiles)
        sizes.push_back(image.OriginalSize());
    return CamerasFitImageSizes(adjuster.m_cameras, adjuster.m_included, sizes) ? CamerasRead::Read
                                                                                 : CamerasRead::Unreadable;
}

void ReportSkipped(const std::string& path, CamerasRead read)
{
    EngineLogf("Skipping the render of %s: the cameras file %s\n", path.c_str(),
                 read == CamerasRead::Missing ? "cannot be opened" : "cannot be read");
}

ZMR::CImage<unsigned char> RenderCameras(CRender& renderer, CCamera& renderCamera,
                                         std::vector<CImageFile<float>>& images, const CBundleAdjust& adjuster,
                                         bool fixedCamera, CPanoramaStatus& status)
{
    // Starts empty, so if Render produces nothing WriteDebugPicture logs a skip instead of writing
    // a file.
    ZMR::CImage<unsigned char> picture;
    renderer.Render(picture, renderCamera, images, adjuster.m_cameras, adjuster.m_included, fixedCamera, status);
    return picture;
}

void WriteDebugPicture(const ZMR::CImage<unsigned char>& picture, const std::string& path)
{
    if (picture.isEmpty())
        EngineLogf("Skipping %s: nothing was rendered\n", path.c_str());
    else
        WriteDiagnosticJPEG(picture, path, kDebugQuality, "Render");
}

}  // namespace

DebugRenderRange DebugRenderRangeOf(const CRender& renderer, int includedImages, const std::string& bundleResults,
                                    char separator, bool fixedCamera)
{
    DebugRenderRange range;
    // The value is clamped to 0..kMostImages, then raised to at least kFirstCamerasFile; for
    // example 0 gives 2 and 5 stays 5.
    range.first = std::max(static_cast<int>(renderer.m_params.GetInRange("cameraBegin", 0, kMostImages)),
                           kFirstCamerasFile);
    range.last = static_cast<int>(renderer.m_params.GetInRange("cameraEnd", 0, kMostImages));
    // A "cameraEnd" of 0 means up to every included image; with 6 included images the range is
    // 2..6. If first ends above last, neither walk runs.
    if (range.last == 0)
        range.last = includedImages;
    range.bundleResults = bundleResults;
    range.separator = separator;
    range.fixedCamera = fixedCamera;
    return range;
}

bool RenderDebugPictures(CRender& renderer, CCamera& renderCamera, std::vector<CImageFile<float>>& images,
                         const DebugRenderRange& range, CPanoramaStatus& status)
{
    const std::string& b = range.bundleResults;
    // For example, bundleResults "out/" with separator '/' gives "out/cameras/".
    const std::string camerasFolder = b + "cameras" + range.separator;
    const std::string iterationFolder = b + "iteration" + range.separator;
    if (renderer.m_params.Getb("renderEachImage")) {
        for (int i = range.first; i <= range.last; ++i) {
            const std::string stem = camerasFolder + "cameras" + NumToStringWidth(i, 3);
            // A fresh adjuster for each file, so nothing read from an earlier file carries over.
            CBundleAdjust adjuster(images);
            const CamerasRead read = ReadCameras(stem + ".txt", adjuster);
            // Cancel is checked after the read, before anything is logged or rendered for this
            // file.
            if (status.IsCanceled())
                return false;
            if (read != CamerasRead::Read) {
                ReportSkipped(stem + ".jpg", read);
                continue;
            }
            const ZMR::CImage<unsigned char> picture =
                RenderCameras(renderer, renderCamera, images, adjuster, range.fixedCamera, status);
            // A cancel during the render stops the walk before the picture is written.
            if (status.IsCanceled())
                return false;
            WriteDebugPicture(picture, stem + ".jpg");
        }
    }
    // Checked between the two walks, so a cancel seen here skips the whole iteration walk.
    if (status.IsCanceled())
        return false;
    if (renderer.m_params.Getb("renderEachIteration")) {
        for (int i = range.first; i <= range.last; ++i) {
            // j has no upper bound: the walk for one i stops at the first iteration file that
            // cannot be opened.
            for (int j = 0;; ++j) {
                const std::string cameras = iterationFolder + "cameras" + NumToStringWidth(i, 3) + "_it" +
                                            NumToStringWidth(j, 2) + ".txt";
                // The picture name uses i and j without the "cameras" prefix, so it sits in the
                // iteration folder beside its cameras file.
                const std::string picture =
                    iterationFolder + NumToStringWidth(i, 3) + "_" + NumToStringWidth(j, 2) + ".jpg";
                CBundleAdjust adjuster(images);
                const CamerasRead read = ReadCameras(cameras, adjuster);
                if (read == CamerasRead::Missing)
                    break;
                if (read == CamerasRead::Unreadable) {
                    ReportSkipped(picture, read);
                    continue;
                }
                WriteDebugPicture(RenderCameras(renderer, renderCamera, images, adjuster, range.fixedCamera, status),
                                  picture);
            }
        }
    }
    // True whenever no cancel was seen, even if every file was skipped.
    return true;
}
