/*
 * Sets up the adjuster's defaults and the per-run state taken from the matcher's records. The
 * constructor gives every setting a default, which Create later overrides from the "bundle"
 * section of its parameters. TakeMatches must run before any placement, since it sizes every
 * per-image and per-track array from the matches and resets the cameras and observations.
 * ImageSize, IncludedCount and AnyOptimised are queries over that state.
 */
#include "BundleAdjust.h"

#include "EngineError.h"

CBundleAdjust::CBundleAdjust(std::vector<CImageFile<float>>& images) : m_imageFiles(images)
{
    m_params.Set("geom", "euclidean");
    m_params.Set("lambda0", 1.0f);
    m_params.Set("dlambda", 5.0f);
    m_params.Set("maxError", 8.0f);
    m_params.Set("maxDError", 0.001f);
    m_params.Set("maxIterations", 10);
    m_params.Set("maxLMIterations", 20);
    m_params.Set("initPairwise", false);
    m_params.Set("jointEachIter", 0);
    m_params.Set("cameraBegin", 0);
    m_params.Set("cameraEnd", 0);
    m_params.Set("componentNum", 0);
    m_params.Set("drawImageDim", 400);
    m_params.Set("drawResiduals", false);
}

CZMRArray<int> CBundleAdjust::ImageSize(int image)
{
    CImageFile<float>& file = m_imageFiles[image];
    // The matcher has normally read every scan; a size still unknown is read here.
    if (file.OriginalSize().m_nData < 2)
        file.Get();
    CZMRArray<int> size = file.OriginalSize();
    // Throws on fewer than two entries or a non-positive side; callers take size[0] as rows and
    // size[1] as columns.
    if (size.m_nData < 2 || size[0] <= 0 || size[1] <= 0)
        throw CEngineError("CBundleAdjust -- cannot read the size of " + file.OriginalFilename());
    return size;
}

void CBundleAdjust::SetInitImage(int image)
{
    m_cameras[image].Create(m_params.Gets("geom"), ImageSize(image));
}

void CBundleAdjust::TakeMatches(const BundleMatches& matches)
{
    m_nMatches = matches.counts;
    m_tracks = matches.tracks;
    m_visible = matches.visible;
    m_interestPoints = matches.interestPoints;
    // The matcher stores (row, column); cameras take (x = column, y = row).
    for (CMatrix<float>& points : m_interestPoints)
        for (int c = 0; c < points.nCols(); ++c)
            std::swap(points(0, c), points(1, c));

    m_nImages = matches.nImages;
    m_nTracks = static_cast<int>(m_tracks.size());
    m_refImage.Create(m_nTracks);
    // -1 marks a track with no reference image yet.
    m_refImage = -1;
    m_refPoints.Create(2, m_nTracks);
    m_activeTracks.Create(m_nTracks);
    m_optimise.Create(m_nImages);
    m_reference.Create(m_nImages);
    m_inUse.Create(m_nImages);
    m_included.Create(m_nImages);
    m_cameras.assign(m_nImages, CCamera());
    // Drops the flattened selection of any earlier run, so LinkingTracks and Observations see
    // nothing until it is rebuilt.
    m_observations = BundleObservations();
}

int CBundleAdjust::IncludedCount() const
{
    int count = 0;
    for (int i = 0; i < m_included.m_nData; ++i)
        count += m_included[i] != 0;
    return count;
}

bool CBundleAdjust::AnyOptimised() const
{
    for (int i = 0; i < m_optimise.m_nData; ++i)
        if (m_optimise[i])
            return true;
    return false;
}
