/*
 * Produces the multi-band blend without holding every band in memory. Each scan's detail bands,
 * remainder and seam-weight bands are written to files in a band folder. The picture is then built
 * one output block at a time, reading back only the rows of each band that the block's samples
 * touch. RenderMultiBandInBlocks parks all bands and builds the coverage mask from the maximum
 * weights before calling RenderMultiBandBlock for each output block. Those calls keep their sums
 * in m_blockBuffers, which is reset after the last block is copied.
 */
#include <algorithm>
#include <cstdio>
#include <optional>

#include "ArrayFun.h"
#include "ArrayIO.h"
#include "EngineError.h"
#include "EngineLog.h"
#include "ReadImage.h"
#include "Camera.h"
#include "ImageFile.h"
#include "ImageFun.h"
#include "JpegFile.h"
#include "LogTime.h"
#include "NumberText.h"
#include "PanoramaStatus.h"
#include "Render.h"
#include "RenderAccumulate.h"
#include "RenderBandFolder.h"
#include "RenderBlend.h"
#include "RenderCrop.h"
#include "RenderLevel.h"

void CRender::ParkBand(CImageFile<float>& entry, ZMR::CImage<float>& band, const std::string& prefix,
                       const std::string& jpegName, float jpegScale)
{
    entry.Create(band, prefix);
    if (m_writeToFile && !jpegName.empty()) {
        const std::string path = m_params.Gets("resultsDir") + jpegName;
        // Seam bands are parked with a jpegScale of 255, so only their diagnostic JPEG is scaled
        // and the parked values stay as they are.
        if (jpegScale == 1.0f)
            WriteDiagnosticJPEG(entry.m_image, path, kDefaultJpegQuality, "Band picture");
        else
            WriteDiagnosticJPEG(ZMR::CImage<float>(entry.m_image * jpegScale), path, kDefaultJpegQuality, "Band picture");
    }
    // On disk now: the blocks read it back when they need it. The memory goes back
    // to band, whose next pixels reuse it instead of mapping fresh pages.
    band = std::move(entry.m_image);
}

namespace {

using render_detail::SourceRows;

// The rows of a parked band that bilinear samples at coords read: from memory when
// the band still holds its pixels, else read back from its file into buffer; a band
// that cannot be read back fails the run instead of blending in as black. Nothing
// when no coordinate falls inside the band.
std::optional<SourceRows> ParkedRows(CImageFile<float>& entry, std::vector<float>& buffer, std::vector<int>& dims,
                                     const ZMR::CImage<float>& coords)
{
    const CZMRArray<int> size = entry.OriginalSize();
    int first = 0, last = 0;
    // BilinearRowRange gives the first and last band rows the samples read. An entry without three
    // dimensions, or coordinates wholly outside it, yields nothing.
    if (size.m_nData < 3 || !BilinearRowRange(coords, size[0], size[1], first, last))
        return std::nullopt;
    if (!entry.m_image.isEmpty())
        return SourceRows(entry.m_image);
    // Only rows first to last come back from the file, and they must match the band's width and
    // band count.
    if (!ReadRows(buffer, dims, entry.OriginalFilename(), first, last - first + 1) || dims.size() != 3 ||
        dims[1] != size[1] || dims[2] != size[2])
        throw CEngineError("CRender -- blending band " + entry.OriginalFilename() + " could not be read back");
    // SourceRows is told that the buffer starts at row first of a band with size[0] rows.
    return SourceRows(buffer.data(), first, size[0], size[1], size[2]);
}

}  // namespace

void CRender::RenderMultiBandInBlocks(ZMR::CImage<unsigned char>& out, ZMR::CImage<unsigned char>& mask,
                                      const std::vector<std::vector<CZMRArray<int>>>& blocks,
                                      const CZMRArray<float>& scaleRatios, const CCamera& renderCam,
                                      std::vector<CImageFile<float>>& images, const std::vector<CCamera>& cameras,
                                      CPanoramaStatus& status)
{
    std::vector<CCamera> levelCameras = cameras;
    const int height = m_params.Geti("height"), width = m_params.Geti("width");
    const int bands = RenderBandCount(images, m_usedImages);
    const int nBands = BlendingBands();
    const float sigma = BlendSigma();
    out.Create(height, width, bands);
    mask.Create(height, width, 1);

    // The folder outlives the band entries, whose files it may hold.
    const RenderBandFolder folder(m_resultsDir);
    const int n = static_cast<int>(images.size());
    std::vector<std::vector<CImageFile<float>>> imageBands(n), weightBands(n);
    std::vector<CZMRArray<int>> loadedSizes(n);
    std::vector<int> ready;

    logTime(false);
    EngineLogf(" RenderMultiBandInBlocks: Create bandpass images\n");
    ZMR::CImage<float> smooth, band;
    for (int i = 0; i < n; ++i) {
        logTime(false);
        EngineLogf("  Image %d\n", i);
        if (!IsUsed(i) || blocks[i].empty() ||
            !LoadRenderLevel(images[i], levelCameras[i], scaleRatios[i], bands))
            continue;
        ready.push_back(i);
        imageBands[i].resize(nBands);
        weightBands[i].resize(nBands);
        ZMR::CImage<float>& pixels = images[i].m_image;
        // The level's size is kept because the pixels are cleared after parking, while the seam
        // mask and weight image still need it.
        loadedSizes[i] = pixels.size();
        const std::string name = "im" + NumToString(i) + "band";
        for (int j = 0; j < nBands - 1; ++j) {
            status.Update2(j + 1, nBands);
            status.Update(eStageRenderImage, i + 1, n);
            ConvolveGaussian(smooth, pixels, sigma);
            Subtract(band, pixels, smooth);
            // Bands after the first are brought back up by the j halvings made so far; the source
            // is moved into a temporary so the call does not read and write one image.
            if (j > 0)
                UpSample2_Bilinear(band, ZMR::CImage<float>(std::move(band)), j);
            ParkBand(imageBands[i][j], band, folder.Prefix(), name + NumToString(j) + ".jpg", 1.0f);
            Swap(pixels, smooth);  // smooth keeps the old pixels' memory for the next smoothing
            if (j < nBands - 2)
                DownSample2_3x3(pixels);
        }
        // The remainder is brought up by the nBands-2 halvings; with 2 bands it is parked at the
        // loaded size.
        if (nBands > 2)
            UpSample2_Bilinear(band, pixels, nBands - 2);
        else
            band = std::move(pixels);
        ParkBand(imageBands[i][nBands - 1], band, folder.Prefix(), name + NumToString(nBands - 1) + ".jpg", 1.0f);
        images[i].m_image.Clear();
    }
    smooth.Clear();
    band.Clear();

    logTime(false);
    EngineLogf(" Create blending bands\n");
    // coords and weight are scratch reused strip by strip; only maxWeight spans the picture.
    ZMR::CImage<float> maxWeight(height, width, 1), coords, weight;
    for (int i : ready)
        for (const CZMRArray<int>& block : blocks[i])
            // A strip of rows at a time: no coordinate or weight image of the whole block.
            ForEachStrip(block, RenderStripRows(renderCam, levelCameras[i], block), [&](const CZMRArray<int>& strip) {
                AddToMaxWeight(maxWeight, coords, weight, strip, renderCam, levelCameras[i], loadedSizes[i]);
            });
    ZMR::CImage<float> seam, seamUp;
    for (int i = 0; i < n; ++i) {
        logTime(false);
        EngineLogf("  Image %d\n", i);
        // Seam masks are made only for scans whose bands were parked.
        if (std::find(ready.begin(), ready.end(), i) == ready.end())
            continue;
        SeamMask(seam, maxWeight, renderCam, levelCameras[i], loadedSizes[i]);
        const std::string name = "blend" + NumToString(i) + "band";
        // Each seam level is smoothed, brought up to the loaded size, parked, and halved for the
        // next level, as the image bands were. The last weight band is the plain tent weight
        // image, parked without a JPEG.
        for (int w = 0; w < nBands - 1; ++w) {
            ConvolveGaussian(seam, sigma);
            UpSample2_Bilinear(seamUp, seam, w);
            ParkBand(weightBands[i][w], seamUp, folder.Prefix(), name + NumToString(w) + ".jpg", 255.0f);
            if (w < nBands - 2)
                DownSample2_3x3(seam);
        }
        ComputeWeightImage(weight, loadedSizes[i]);
        ParkBand(weightBands[i][nBands - 1], weight, folder.Prefix(), "", 1.0f);
    }
    seam.Clear();
    seamUp.Clear();
    weight.Clear();
    CoverageMask(mask, maxWeight);
    maxWeight.Clear();

    // Output blocks are filled in order and copied into out at their top-left corner.
    const std::vector<CZMRArray<int>> outputBlocks = OutputBlocks(height, width, BlockSize());
    const int total = static_cast<int>(outputBlocks.size());
    ZMR::CImage<unsigned char> blockOut;
    for (int k = 1; k <= total; ++k) {
        const CZMRArray<int>& b = outputBlocks[k - 1];
        EngineLogf("[ Block %d of %d ]\n", k, total);
        status.Update2(k, total);
        RenderMultiBandBlock(blockOut, b[0], b[1], b[2], b[3], blocks, scaleRatios, renderCam, imageBands,
                             weightBands, images, levelCameras, status);
        Copy(out, b[0], b[1], blockOut);
    }
    // Replacing the buffers releases the per-block sums once every block is done.
    m_blockBuffers = BlockBuffers();
}

void CRender::RenderMultiBandBlock(ZMR::CImage<unsigned char>& out, int row0, int col0, int row1, int col1,
                                   const std::vector<std::vector<CZMRArray<int>>>& blocks,
                                   const CZMRArray<float>& scaleRatios, const CCamera& renderCam,
                                   std::vector<std::vector<CImageFile<float>>>& imageBands,
                                   std::vector<std::vector<CImageFile<float>>>& weightBands,
                                   std::vector<CImageFile<float>>& images, const std::vector<CCamera>& cameras,
                                   CPanoramaStatus& status)
{
    const int rows = row1 - row0 + 1, cols = col1 - col0 + 1;
    const int n = static_cast<int>(images.size());
    // Band counts come from the first scan with parked bands. They stay 0 when no scan has any,
    // and then no band sums are made.
    int nBands = 0, bands = 0;
    for (int i = 0; i < n && nBands == 0; ++i)
        if (!imageBands[i].empty()) {
            nBands = static_cast<int>(imageBands[i].size());
            bands = imageBands[i][0].OriginalSize()[2];
        }
    BlockBuffers& work = m_blockBuffers;
    ZMR::CImage<float>& accumulator = work.accumulator;
    accumulator.Create(rows, cols, bands);
    work.sums.resize(nBands);
    work.weightSums.resize(nBands);
    for (int k = 0; k < nBands; ++k) {
        work.sums[k].Create(rows, cols, bands);
        work.weightSums[k].Create(rows, cols, 1);
    }

    for (int i = 0; i < n; ++i) {
        if (!IsUsed(i) || imageBands[i].empty())
            continue;
        bool first = true;
        for (const CZMRArray<int>& block : blocks[i]) {
            // This part is the scan's block inside the output block, with inclusive corners: block
            // [0, 0, 499, 799] in output block [256, 512, 767, 1023] gives [256, 512, 499, 799].
            CZMRArray<int> part(4);
            part[0] = std::max(block[0], row0);
            part[1] = std::max(block[1], col0);
            part[2] = std::min(block[2], row1);
            part[3] = std::min(block[3], col1);
            if (part[0] > part[2] || part[1] > part[3])
                continue;
            if (first)
                EngineLogf("  Image %d\n", i);
            first = false;
            // Coordinates are made once per part and shared by every band, all of which were
            // parked at the loaded level's size.
            RenderCoordinates(work.coords, renderCam, cameras[i], part);
            for (int k = 0; k < nBands; ++k) {
                status.Update2(k + 1, nBands);
                status.Update(eStageBlendBand, i + 1, n);
                // Only the rows this part reads come back from disk.
                const std::optional<SourceRows> weight =
                    ParkedRows(weightBands[i][k], work.weightRows, work.dims, work.coords);
                // No weight sample falls in this part, so this band adds nothing here.
                if (!weight)
                    continue;
                std::optional<SourceRows> band = ParkedRows(imageBands[i][k], work.bandRows, work.dims, work.coords);
                if (!band)
                    band.emplace(nullptr, 0, 0, 0, bands);  // no sample of the band: its weights alone
                // Offsets place the part within the block's sums.
                AddBandWeightedSamples(work.sums[k], work.weightSums[k], work.coords, *band, *weight,
                                       part[0] - row0, part[1] - col0);
            }
        }
    }
    // All bands' normalised sums meet in accumulator, which is clamped and converted to bytes for
    // the caller to copy.
    for (int k = 0; k < nBands; ++k)
        AddNormalised(accumulator, work.sums[k], work.weightSums[k]);
    ClampTo255(accumulator);
    Convert(out, accumulator);
}
