#pragma once
// What every step of a layout's judgement reads: the scans judged, their gray pyramids,
// where the layout puts them, and how each scan's pixels are framed for the joint fit.

#include <vector>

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
    const GrayScan& Level(int scan, int level) const
    {
        const GrayPyramid& pyramid = grays[scan];
        return pyramid[level < static_cast<int>(pyramid.size()) ? level : pyramid.size() - 1];
    }
};
