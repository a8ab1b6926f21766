#pragma once
// Two scans' detail on one level of their pyramids, laid on each other by a pair's
// model, and how that detail agrees with the model moved across the overlap: what
// ShiftVerdict weighs. The detail is the scans' second differences smoothed by
// [1 2 1] both ways, so that an edge's agreement falls off over a few steps rather
// than one and a shift between two steps is not missed.

#include <vector>

#include "DetailWindow.h"
#include "MatchRefine.h"
#include "Matrix.h"

// The part of scan k's grid on a level that the model maps inside scan l: its
// bounding box and how many grid points it holds.
struct Overlap {
    int top = 0, bottom = -1, left = 0, right = -1;
    int count = 0;
};

struct ShiftScan {
    float step = 0.0f;    // full-size pixels of scan k per step
    float detail = 0.0f;  // RMS of scan k's detail over the overlap, in gray levels
    int rowReach = 0;     // steps tried either way
    int colReach = 0;
    // Row-major over shifts (-rowReach..rowReach) x (-colReach..colReach): the
    // correlation of the two scans' detail with the model moved that far in scan k
    // (from where the scan was centred), and the samples it rests on.
    std::vector<float> correlation;
    std::vector<int> samples;

    bool Empty() const { return correlation.empty(); }
    int Index(int dRow, int dCol) const { return (dRow + rowReach) * (2 * colReach + 1) + dCol + colReach; }
};

// Which rows and columns of k's grid are sampled: every row-th and col-th.
struct Stride {
    int row = 1, col = 1;
};

// About `budget` samples of the overlap, the rows of a long overlap the sparser, so
// that each sampled row holds enough samples to be worth its reading.
Stride StrideFor(const Overlap& box, int budget);

class ShiftSurface {
public:
    // The level of the pyramids about `spacing` full-size pixels apart (the pyramids'
    // last, halved further when need be). model maps full-size (row, column) positions
    // of scan k onto scan l, a similarity or a homography, and must outlive this.
    ShiftSurface(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to, float spacing);
    // The same, with the overlap carried over from another level's instead of sought
    // point by point.
    ShiftSurface(const ShiftSurface& near, const GrayPyramid& from, const GrayPyramid& to, float spacing);
    ShiftSurface(const ShiftSurface&) = delete;
    ShiftSurface& operator=(const ShiftSurface&) = delete;

    // The finest level on which the overlap holds at most `budget` samples, in
    // full-size pixels; 0 when the model leaves no overlap.
    static float SpacingFor(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to, int budget);

    bool Empty() const { return m_box.count == 0; }
    const Overlap& Box() const { return m_box; }
    float Step() const { return m_k->toFull; }

    // The RMS of scan k's detail over the overlap, from its sampled points.
    float DetailAtModel(Stride stride) const;

    // Makes the detail that shifts of up to the margins (in steps) round the model need.
    void Prepare(int marginRows, int marginCols);

    // The correlation at shifts of (centreRow, centreCol) plus up to the reach either
    // way, `apart` steps from each other, over the sampled rows and columns of k; the
    // shifts must lie within the margins.
    ShiftScan Scan(int rowReach, int colReach, Stride stride, int centreRow = 0, int centreCol = 0,
                   int apart = 1) const;

    // The correlation with the model moved (dRow, dCol) steps, parts of a step included.
    float CorrelationAt(float dRow, float dCol, Stride stride, int& samples) const;

private:
    // A level of a pyramid, halved further until its pixels lie about `spacing`
    // apart; only the halvings beyond the pyramid's last level are made.
    class Level {
    public:
        Level(const GrayPyramid& pyramid, float spacing);
        Level(const Level&) = delete;  // m_scan may point at m_halved
        Level& operator=(const Level&) = delete;
        const GrayScan& operator*() const { return *m_scan; }
        const GrayScan* operator->() const { return m_scan; }

    private:
        const GrayScan* m_scan;
        GrayScan m_halved;
    };

    // A rectangle of a level's detail (rows top.., columns left..) within the level's
    // border.
    struct Detail {
        int top = 0, left = 0, rows = 0, cols = 0;
        DetailWindow window;
        // Row r's values, indexed by the level's own columns.
        const float* Row(int r) const { return window.Row(r); }
        void Make(const GrayScan& scan, int top, int left, int bottom, int right);
    };

    // Scan l's detail where the model puts the point (row, col) of k's level grid.
    bool AtL(float row, float col, float& value) const;
    // Scan l's detail at (lRow, lCol) of its level grid, bilinear.
    bool SampleL(float lRow, float lCol, float& value) const;
    void MapToL(float row, float col, float& lRow, float& lCol) const;

    const CMatrix<float>& m_model;
    Level m_k, m_l;
    Overlap m_box;
    Detail m_dk, m_dl;
    // Scan l's detail read onto k's grid (rows from top, columns from left), with each
    // row's span inside scan l.
    struct Canvas {
        int top = 0, left = 0, rows = 0, cols = 0;
        std::vector<float> values;
        std::vector<int> first, last;
    } m_canvas;
};

// The overlap searched at every shift within its extent either way (half its length
// along a long one), on the finest level that holds it in `budget` samples. Empty
// when the model leaves no overlap.
ShiftScan ScanShifts(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to, int budget);

// Across the overlap as far as it reaches; along a long one, half its length.
void ReachOf(const Overlap& box, int& rowReach, int& colReach);
