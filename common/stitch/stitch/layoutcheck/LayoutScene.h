#pragma once
// What every step of a layout's judgement reads: the scans judged, their gray pyramids,
// where the layout puts them, and how each scan's pixels are framed for the joint fit.

#include <vector>

#include "ConvexOverlap.h"
#include "LayoutFit.h"
#include "MatchRefine.h"
#include "ScanPlacement.h"

struct LayoutScene {
    const std::vector<GrayPyramid>& grays;    // per scan of the run
    std::vector<int> scans;                   // those judged
    std::vector<ScanPlacement> placements;    // per scan of the run
    std::vector<ScanFrame> frames;            // per scan of the run
    int levels = 1;                           // the most pyramid levels a judged scan has

    // Scan a onto scan b where the layout lays them.
    ScanPlacement Pose(int a, int b) const { return PairMap(placements[a], placements[b]); }
    // The same with a moved (row, col) on the plane.
    ScanPlacement PoseMoved(int a, int b, float row, float col) const
    {
        return PairMap(placements[a].MovedBy(row, col), placements[b]);
    }
    // The scan's rectangle (the edges of its finest level's pixels, full-size) where the
    // layout lays it moved (row, col) on the plane.
    PlaneQuad Outline(int scan, float row = 0.0f, float col = 0.0f) const
    {
        const GrayScan& finest = grays[scan].front();
        const float top = finest.Full(-0.5f), bottom = finest.Full(static_cast<float>(finest.rows) - 0.5f);
        const float left = finest.Full(-0.5f), right = finest.Full(static_cast<float>(finest.cols) - 0.5f);
        const ScanPlacement at = placements[scan].MovedBy(row, col);
        PlaneQuad quad;
        const float corners[4][2] = {{top, left}, {top, right}, {bottom, right}, {bottom, left}};
        for (int i = 0; i < 4; ++i)
            at.Map(corners[i][0], corners[i][1], quad[i].row, quad[i].col);
        return quad;
    }
    const GrayScan& Level(int scan, int level) const
    {
        const GrayPyramid& pyramid = grays[scan];
        return pyramid[level < static_cast<int>(pyramid.size()) ? level : pyramid.size() - 1];
    }
};
