// Diagnostic drawings of the interest points and matches, written to the results folder.
// They are drawn on copies, so no mark ever reaches pixels a later stage uses, and a
// drawing that cannot be written is skipped with a message: diagnosis never ends a run.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "ArrayFun.h"
#include "EngineError.h"
#include "EngineLog.h"
#include "JpegFile.h"
#include "MultiImageMatch.h"
#include "NGraphics.h"
#include "PictureLimits.h"

namespace {

// The index is padded to three digits and the folder is prefixed as given, so it needs its own
// trailing separator: folder "out/", i = 7 and suffix "ip" give "out/007ip.jpg".
std::string DrawingName(const std::string& folder, int i, const std::string& suffix)
{
    char number[16];
    std::snprintf(number, sizeof number, "%03d", i);
    return folder + number + suffix + ".jpg";
}

// Both indices are padded and run together: i = 3, j = 12 and suffix "m" give "003012m.jpg" in the
// folder.
std::string DrawingName(const std::string& folder, int i, int j, const std::string& suffix)
{
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "%03d%03d", i, j);
    return folder + numbers + suffix + ".jpg";
}

void WriteDrawing(const ZMR::CImage<float>& picture, const std::string& name, int quality)
{
    // The error_code overloads report failure instead of throwing, so a folder that cannot be made
    // skips only this drawing.
    const std::filesystem::path folder = std::filesystem::path(name).parent_path();
    std::error_code error;
    // A bare file name has an empty parent path and is written where it stands.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) {
            EngineLogStream() << "Drawing " << name << " skipped: cannot create its folder (" << error.message() << ")\n";
            return;
        }
    }
    WriteDiagnosticJPEG(picture, name, quality);
}

int LargerSide(const ZMR::CImage<float>& picture) { return std::max(picture.nRows(), picture.nCols()); }

// The whole of picture into canvas with its left edge at column.
void Place(ZMR::CImage<float>& canvas, const ZMR::CImage<float>& picture, int column)
{
    // Only at[1] is set, which places the picture's left edge at the given column.
    CZMRArray<int> at(3), from(3), to(3);
    at[1] = column;
    // to holds the last row, column and band of picture, so the whole of it is copied.
    to[0] = picture.nRows() - 1, to[1] = picture.nCols() - 1, to[2] = picture.nBands() - 1;
    Copy(canvas, at, picture, from, to);
}

}  // namespace

void CMultiImageMatch::DrawInterestPoints(std::string suffix)
{
    const std::string folder = m_parameters.Gets("resultsDir");
    const int drawImageDim = DrawImageDim(m_parameters);
    for (int i = 0; i < m_nImages; ++i) {
        m_images[i].GetMinSize(drawImageDim);
        ZMR::CImage<float> picture = m_images[i].m_image;
        if (picture.m_nData == 0)
            continue;
        // The inner mark radius is 0.7% of the larger side: a 400-pixel side gives 2.8, and the
        // outer mark is 1.8 times that, 5.04.
        const float r = 0.007f * static_cast<float>(LargerSide(picture));
        const ZMR::CImage<float> mark1 = NGraphics::CreateBlurCircle(r, 0.5f);
        const ZMR::CImage<float> mark2 = NGraphics::CreateBlurCircle(1.8f * r, 0.5f);
        // Interest points are stored in the image's own coordinates, so Scale brings them onto the
        // picture drawn.
        const CMatrix<float> points = m_interestPoints[i] * m_images[i].Scale();
        NGraphics::DrawInterestPoints(picture, points, true, true, mark1, mark2);
        WriteDrawing(picture, DrawingName(folder, i, suffix), 85);
    }
}

void CMultiImageMatch::DrawMatches(std::string suffix)
{
    const std::string folder = m_parameters.Gets("resultsDir");
    const int drawImageDim = DrawImageDim(m_parameters);
    const bool lines = m_parameters.Getb("drawMatchesLines");
    const CZMRArray<float>& col1 = NGraphics::col1();
    const CZMRArray<float>& col2 = NGraphics::col2();

    // Each image reduced once, on first need.
    std::vector<ZMR::CImage<float>> reduced(m_nImages);
    // A scale of -1 marks an image not yet reduced; once set, later pairs reuse the stored picture
    // and scale.
    std::vector<float> scales(m_nImages, -1.0f);
    auto reducedImage = [&](int i) -> const ZMR::CImage<float>& {
        if (scales[i] < 0.0f) {
            m_images[i].GetMinSize(drawImageDim);
            reduced[i] = m_images[i].m_image;
            scales[i] = m_images[i].Scale();
        }
        return reduced[i];
    };

    // Both orders of a pair are visited, and each non-empty ordered pair gets its own drawing.
    for (int i = 0; i < m_nImages; ++i)
        for (int j = 0; j < m_nImages; ++j) {
            const CMatrix<int>& pair = m_matches[i][j];
            if (pair.nCols() == 0)
                continue;
            const ZMR::CImage<float>& imageI = reducedImage(i);
            const ZMR::CImage<float>& imageJ = reducedImage(j);
            if (imageI.m_nData == 0 || imageJ.m_nData == 0)
                continue;
            // The mark size follows the mean of the two larger sides: sides of 400 and 300 give L
            // = 350 and an inner radius of 2.45.
            const float L = 0.5f * static_cast<float>(LargerSide(imageI)) + 0.5f * static_cast<float>(LargerSide(imageJ));
            const ZMR::CImage<float> mark1 = NGraphics::CreateBlurCircle(0.007f * L, 0.5f);
            const ZMR::CImage<float> mark2 = NGraphics::CreateBlurCircle(0.007f * 1.8f * L, 0.5f);

            // One canvas needs one height, so images of different heights are marked separately
            // instead.
            const bool sideBySide = imageI.nRows() == imageJ.nRows();
            // Image j's columns are shifted by image i's width on the shared canvas.
            const int offset = imageI.nCols();
            ZMR::CImage<float> canvas, copyI, copyJ;
            if (sideBySide) {
                canvas.Create(imageI.nRows(), imageI.nCols() + imageJ.nCols(), 3);
                Place(canvas, imageI, 0);
                Place(canvas, imageJ, offset);
            } else {
                copyI = imageI;
                copyJ = imageJ;
            }
            const CMatrix<float>& pointsI = m_interestPoints[i];
            const CMatrix<float>& pointsJ = m_interestPoints[j];
            for (int c = 0; c < pair.nCols(); ++c) {
                // Row 0 of a pair indexes image i's points and row 1 image j's; in a point set,
                // row 0 is the row and row 1 the column.
                const float pr = pointsI(0, pair(0, c)) * scales[i], pc = pointsI(1, pair(0, c)) * scales[i];
                const float qr = pointsJ(0, pair(1, c)) * scales[j], qc = pointsJ(1, pair(1, c)) * scales[j];
                if (sideBySide) {
                    if (lines)
                        NGraphics::DrawLine(canvas, pr, pc, qr, qc + offset, col1, mark1);
                    NGraphics::DrawMark2(canvas, pr, pc, col1, mark1, col2, mark2);
                    NGraphics::DrawMark2(canvas, qr, qc + offset, col1, mark1, col2, mark2);
                } else {
                    NGraphics::DrawMark2(copyI, pr, pc, col1, mark1, col2, mark2);
                    NGraphics::DrawMark2(copyJ, qr, qc, col1, mark1, col2, mark2);
                }
            }
            if (sideBySide) {
                WriteDrawing(canvas, DrawingName(folder, i, j, suffix), 80);
            } else {
                // Image j's drawing is written under the reversed pair's name, (j, i).
                WriteDrawing(copyI, DrawingName(folder, i, j, suffix), 80);
                WriteDrawing(copyJ, DrawingName(folder, j, i, suffix), 80);
            }
        }
}
