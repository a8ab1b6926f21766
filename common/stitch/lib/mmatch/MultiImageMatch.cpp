#include "MultiImageMatch.h"

#include <iostream>

#include "ArrayFun.h"
#include "LogTime.h"
#include "SIFTMatch.h"

CMultiImageMatch::CMultiImageMatch() { SetDefaultParameters(); }

void CMultiImageMatch::SetDefaultParameters()
{
    m_parameters.Set("featureType", "sift");
    m_parameters.Set("nMatchesPerFeature", 5);
    m_parameters.Set("nOverlap", 8);
    m_parameters.Set("computeDisparity", false);
    m_parameters.Set("drawImageDim", 400);
    m_parameters.Set("drawMatches", false);
    m_parameters.Set("drawRawMatches", false);
    m_parameters.Set("drawMatchesLines", false);
    m_parameters.Set("drawInterestPoints", false);
}

void CMultiImageMatch::Create(const std::vector<std::string>& fileNames, const CParameter& parameters,
                              CPanoramaStatus& status)
{
    m_parameters.Set("maxMemory", parameters.Gets("maxMemory"));
    m_parameters.Set("resultsDir", parameters.Gets("resultsDir"));
    m_parameters.SetNamed(parameters, "mmatch");

    m_nImages = static_cast<int>(fileNames.size());
    m_images.resize(m_nImages);
    for (int i = 0; i < m_nImages; ++i)
        m_images[i].Create(fileNames[i]);
    // Until features are found every pair is unmatched, whatever stops the stage early.
    m_interestPoints.assign(m_nImages, CMatrix<float>());
    m_matches.assign(m_nImages, std::vector<CMatrix<int>>(m_nImages));
    m_counts.Create(m_nImages, m_nImages);

    const std::string featureType = m_parameters.Gets("featureType");
    if (featureType != "sift") {
        std::cerr << "CMultiImageMatch::Create -- error feature type " << featureType << " unknown\n";
        return;
    }
    CParameter siftParameters;
    siftParameters.SetNamed(parameters, "sift");
    for (const char* name : {"resultsDir", "nOverlap", "nMatchesPerFeature", "maxMemory"})
        siftParameters.SetFrom(m_parameters, name);
    SIFTMatch(m_images, m_interestPoints, m_matches, m_counts, siftParameters, status);

    if (m_parameters.Getb("drawInterestPoints"))
        DrawInterestPoints("ip");
    if (m_parameters.Getb("drawRawMatches"))
        DrawMatches("raw");
    if (status.IsCanceled())
        return;

    MatchCoords coords;
    GetMatchCoords(coords);
    std::vector<CZMRArray<int>> sizes;
    for (const CImageFile<float>& image : m_images) {
        CZMRArray<int> size = image.OriginalSize();
        // An image never read has no size; it has no matches either.
        if (size.m_nData < 2)
            size.Create(3);
        sizes.push_back(std::move(size));
    }
    CRANSAC ransac;
    InlierLists inliers;
    if (status.IsCanceled())
        return;
    CParameter ransacParameters;
    ransacParameters.SetNamed(parameters, "ransac");
    ransac.Create(inliers, coords, m_counts, m_nImages, sizes, ransacParameters, status);
    KeepInliers(inliers);
    if (status.IsCanceled())
        return;

    if (m_parameters.Getb("drawMatches"))
        DrawMatches("m");
    logTime();
    std::cerr << "[ Find Tracks ]\n";
    FindTracks();
    std::cerr << "[ Find Visible ]\n";
    FindVisible();
    logTime();
    std::cerr << "[ Find Connected Components ]\n";
    if (status.IsCanceled())
        return;
    m_components.Create(m_counts, m_nImages);
}

void CMultiImageMatch::KeepInliers(const InlierLists& inliers)
{
    for (int k = 0; k < m_nImages; ++k)
        for (int l = 0; l < m_nImages; ++l) {
            const bool none = k >= static_cast<int>(inliers.size()) || inliers[k][l].m_nData == 0;
            if (none) {
                m_matches[k][l].Clear();
                m_counts(k, l) = 0;
            } else {
                SelectCols(m_matches[k][l], m_matches[k][l], inliers[k][l]);
                m_counts(k, l) = inliers[k][l].m_nData;
            }
        }
}

void CMultiImageMatch::GetMatchCoords(MatchCoords& coords) const
{
    const int n = static_cast<int>(m_interestPoints.size());
    coords.assign(n, std::vector<std::vector<CMatrix<float>>>(n, std::vector<CMatrix<float>>(2)));
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
            const CMatrix<int>& pair = m_matches[k][l];
            if (pair.nCols() == 0)
                continue;
            SelectCols(coords[k][l][0], m_interestPoints[k], pair.row(0));
            SelectCols(coords[k][l][1], m_interestPoints[l], pair.row(1));
        }
}

int CMultiImageMatch::nInterestPointsTotal() const
{
    int total = 0;
    for (const CMatrix<float>& points : m_interestPoints)
        total += points.nCols();
    return total;
}

int CMultiImageMatch::nMatchesTotal() const { return Sum(m_counts); }

void CMultiImageMatch::ClearImages()
{
    for (CImageFile<float>& image : m_images)
        image.m_image.Clear();
}
