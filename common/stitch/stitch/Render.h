#pragma once
// CRender: chooses the camera through which the panorama is seen, sizes the output,
// warps every used scan into it and blends them, and optionally crops the result to
// the largest fully covered rectangle. One renderer serves one stitch run.

#include <limits>
#include <string>
#include <vector>

#include "Array.h"
#include "Image.h"
#include "Matrix.h"
#include "Parameter.h"

class CCamera;
class CPanoramaStatus;
template <class T>
class CImageFile;

// A render coordinate without a source position; every sampler's bounds test rejects it.
constexpr float kInvalidCoordinate = std::numeric_limits<float>::lowest();

class CRender {
public:
    CRender();
    ~CRender();

    // Merges the render section of the run's parameters over the defaults; the set
    // must hold "writeToFile" and "resultsDir".
    void Create(const CParameter& params);

    // Camera selection: the camera of the first image whose file name holds the
    // "renderCam" text, else a camera chosen from all used images; then the view
    // scaling sets f, cx, cy and the output size.
    void SetRenderCamera(CCamera& renderCam, const std::vector<CImageFile<float>>& images,
                         const std::vector<CCamera>& cameras, const CZMRArray<int>& used);
    void FindRenderCamera(CCamera& renderCam, const std::vector<CImageFile<float>>& images,
                          const std::vector<CCamera>& cameras);
    void FindRenderCameraPlanar(CCamera& renderCam, const std::vector<CImageFile<float>>& images,
                                const std::vector<CCamera>& cameras);
    void FindRenderCameraRotational(CCamera& renderCam, const std::vector<CImageFile<float>>& images,
                                    const std::vector<CCamera>& cameras);

    // Extents boxes [ymin, xmin, ymax, xmax] in the render camera's normalised
    // coordinates (f 1, principal point 0); appended to boxes.
    void FindRenderExtentsCam(std::vector<CZMRArray<float>>& boxes, const CCamera& renderCam,
                              const CCamera& camera, const CZMRArray<int>& imageSize);
    void FindRenderExtentsCam(std::vector<std::vector<CZMRArray<float>>>& boxes, const CCamera& renderCam,
                              const std::vector<CImageFile<float>>& images, const std::vector<CCamera>& cameras);
    void ScaleRenderView(CCamera& renderCam, const std::vector<CImageFile<float>>& images,
                         const std::vector<CCamera>& cameras);
    // Output blocks [row0, col0, row1, col1] of one image, and how many output pixels
    // one full-size pixel covers. Blocks that miss the output are left out.
    void FindRenderExtents(std::vector<CZMRArray<int>>& blocks, float& scaleRatio, const CCamera& renderCam,
                           const CZMRArray<int>& outputSize, const CCamera& camera, const CZMRArray<int>& imageSize);
    void FindRenderExtents(std::vector<std::vector<CZMRArray<int>>>& blocks, CZMRArray<float>& scaleRatios,
                           const CCamera& renderCam, const std::vector<CImageFile<float>>& images,
                           const std::vector<CCamera>& cameras);

    // Source position (row, column) of every target pixel of the block; pixels
    // without one hold kInvalidCoordinate in both bands.
    void RenderCoordinates(ZMR::CImage<float>& coords, const CCamera& target, const CCamera& source,
                           const CZMRArray<int>& block);

    void SampleImageNearest(ZMR::CImage<float>& out, ZMR::CImage<unsigned char>& mask,
                            const ZMR::CImage<float>& coords, const ZMR::CImage<float>& source, int row0, int col0);
    void SampleImageBilinear(ZMR::CImage<float>& out, ZMR::CImage<unsigned char>& mask,
                             const ZMR::CImage<float>& coords, const ZMR::CImage<float>& source, int row0, int col0);
    // Samples times the source's tent weight, and the weights.
    void SampleImageBilinear(ZMR::CImage<float>& sample, ZMR::CImage<float>& weight,
                             const ZMR::CImage<float>& coords, const ZMR::CImage<float>& source);
    void SampleImageBilinear(ZMR::CImage<float>& sample, const ZMR::CImage<float>& coords,
                             const ZMR::CImage<float>& source);
    void ComputeWeightImage(ZMR::CImage<float>& weight, const ZMR::CImage<float>& coords,
                            const CZMRArray<int>& sourceSize);
    void ComputeWeightImage(ZMR::CImage<float>& weight, const CZMRArray<int>& size);

    // "none" and "linear" blending into a float picture and its coverage mask.
    void RenderLinear(ZMR::CImage<float>& out, ZMR::CImage<unsigned char>& mask,
                      const std::vector<std::vector<CZMRArray<int>>>& blocks, const CZMRArray<float>& scaleRatios,
                      const CCamera& renderCam, std::vector<CImageFile<float>>& images,
                      const std::vector<CCamera>& cameras, CPanoramaStatus& status);

    // "linear" blending straight into the picture, a square of tileSize pixels at a
    // time: a square holds sums only from the first scan that reaches it to the last,
    // and the picture is the same to the bit as the whole-picture blend converted.
    // A canceled render leaves the picture unfinished.
    void RenderLinearInTiles(ZMR::CImage<unsigned char>& out, ZMR::CImage<unsigned char>& mask,
                             const std::vector<std::vector<CZMRArray<int>>>& blocks,
                             const CZMRArray<float>& scaleRatios, const CCamera& renderCam,
                             std::vector<CImageFile<float>>& images, const std::vector<CCamera>& cameras,
                             CPanoramaStatus& status, int tileSize = 256);

    // Multi-band blending on whole images in memory.
    void RenderMultiBand(ZMR::CImage<float>& out, ZMR::CImage<unsigned char>& mask,
                         const std::vector<std::vector<CZMRArray<int>>>& blocks, const CZMRArray<float>& scaleRatios,
                         const CCamera& renderCam, std::vector<CImageFile<float>>& images,
                         const std::vector<CCamera>& cameras, CPanoramaStatus& status);
    // Multi-band blending output block by output block, the bands kept in temporary files.
    void RenderMultiBandInBlocks(ZMR::CImage<unsigned char>& out, ZMR::CImage<unsigned char>& mask,
                                 const std::vector<std::vector<CZMRArray<int>>>& blocks,
                                 const CZMRArray<float>& scaleRatios, const CCamera& renderCam,
                                 std::vector<CImageFile<float>>& images, const std::vector<CCamera>& cameras,
                                 CPanoramaStatus& status);
    void RenderMultiBandBlock(ZMR::CImage<unsigned char>& out, int row0, int col0, int row1, int col1,
                              const std::vector<std::vector<CZMRArray<int>>>& blocks,
                              const CZMRArray<float>& scaleRatios, const CCamera& renderCam,
                              std::vector<std::vector<CImageFile<float>>>& imageBands,
                              std::vector<std::vector<CImageFile<float>>>& weightBands,
                              std::vector<CImageFile<float>>& images, const std::vector<CCamera>& cameras,
                              CPanoramaStatus& status);
    // 1 where the image's own tent weight comes within 0.001 of the panorama's best.
    void ComputeWeightIsMax(ZMR::CImage<float>& isMax, const ZMR::CImage<float>& maxWeight);

    // The whole render; an unknown blending mode leaves out empty.
    void Render(ZMR::CImage<unsigned char>& out, CCamera& renderCam, std::vector<CImageFile<float>>& images,
                const std::vector<CCamera>& cameras, const CZMRArray<int>& used, bool fixedCamera,
                CPanoramaStatus& status);
    // [row0, col0, row1, col1] of the largest rectangle of non-zero pixels.
    CZMRArray<int> FindLargestRect(const ZMR::CImage<int>& mask);

    CZMRArray<int> m_usedImages;
    CParameter m_params;
    bool m_writeToFile;
    std::string m_resultsDir;

private:
    // Kept from one output block of the block-wise multi-band blending to the next,
    // so that every block does not map its working images afresh.
    struct BlockBuffers {
        ZMR::CImage<float> accumulator, coords;
        std::vector<ZMR::CImage<float>> sums, weightSums;
        std::vector<float> bandRows, weightRows;
        std::vector<int> dims;
    };
    BlockBuffers m_blockBuffers;

    bool IsUsed(int image) const { return image < m_usedImages.m_nData && m_usedImages[image] != 0; }

    // "nBlendingBands", "blockSize" and "blendSigma", each within its range.
    int BlendingBands();
    int BlockSize();
    float BlendSigma();
    // The render camera's coordinates of one output block in the scan's loaded
    // level, and the scan's tent weights there, raised into the best weight.
    void AddToMaxWeight(ZMR::CImage<float>& maxWeight, ZMR::CImage<float>& coords, ZMR::CImage<float>& weight,
                        const CZMRArray<int>& block, const CCamera& renderCam, const CCamera& levelCamera,
                        const CZMRArray<int>& loadedSize);
    // 1 on the pixels of the scan's loaded level that the scan owns.
    void SeamMask(ZMR::CImage<float>& seam, const ZMR::CImage<float>& maxWeight, const CCamera& renderCam,
                  const CCamera& levelCamera, const CZMRArray<int>& loadedSize);
    // Cuts out to the largest rectangle that mask covers completely.
    void CropToCoverage(ZMR::CImage<unsigned char>& out, const ZMR::CImage<unsigned char>& mask);
    // Makes entry the temporary file of band, written as a JPEG, times jpegScale,
    // too when "writeToFile" asks; the entry holds no pixels then, band their memory.
    void ParkBand(CImageFile<float>& entry, ZMR::CImage<float>& band, const std::string& prefix,
                  const std::string& jpegName, float jpegScale);
};

// The renderer's "scale", within its range: the picture's resolution over the scans'.
float OutputScaleSetting(const CParameter& renderParams);
