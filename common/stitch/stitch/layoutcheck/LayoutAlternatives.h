#pragma once
// Whether part of a layout could as well sit elsewhere. A picture that repeats (a form
// printed several times down a page, a sheet of tickets, a wallpaper's motif) lets a
// scan, with what hangs on it, be moved by a period and still agree with its
// neighbours; so does a shift the matches between two scans vote for. For each such
// shift and each scan, the scans that must move with it are gathered: every overlap
// that disagrees at the shift, or that loses what confirmed it, pulls its other scan
// in. When that stops short of the whole layout and some overlap across the cut agrees
// at the shift, the two parts cannot be told apart in where they sit against each
// other, and the overlaps across the cut prove nothing.

#include <functional>
#include <utility>
#include <vector>

#include "ScanPlacement.h"

// What an overlap says of scan x moved by a shift (on the plane) against scan y.
enum class ShiftOutcome {
    Disagrees,  // the moved pose disagrees, or loses an overlap that confirmed the layout
    Agrees,     // the moved pose agrees
    Silent,     // nothing to tell by either way
};

// What an overlap says of a shift, and how many of its patches match at the layout and
// at the shift.
struct WeighedShift {
    ShiftOutcome outcome = ShiftOutcome::Silent;
    float matchingAtLayout = 0.0f, matchingAtShift = 0.0f;
    // The share of its layout matches the shift must match for the overlap to count as
    // agreeing as well.
    float asWell = 0.5f;
};

// Weighs scan x moved by (row, col) on the plane against scan y.
using ShiftWeigher = std::function<WeighedShift(int x, int y, float row, float col)>;

struct Ambiguity {
    std::vector<int> moved;  // the scans that could as well sit elsewhere, with each other
    float row = 0.0f, col = 0.0f;  // by this shift on the plane
    std::vector<std::pair<int, int>> cut;  // the overlaps between them and the rest
};

// The scans that scan x overlaps at the layout or moved by (row, col) on the plane.
using ShiftNeighbours = std::function<std::vector<int>(int x, float row, float col)>;

// The ambiguities among `scans` (`near`: which scans each overlaps) under each shift,
// found from every scan. A
// part is taken as able to sit elsewhere where some overlap across the cut agrees at
// the shift, and all of them together match at the shift at least the share of their
// layout matches each asks for: sliding a scan off its neighbours until a corner of
// one matches by chance does not count.
std::vector<Ambiguity> FindAmbiguities(const std::vector<int>& scans,
                                       const std::vector<std::pair<float, float>>& shifts,
                                       const ShiftNeighbours& near, const ShiftWeigher& weigh);

// A shift on the plane and how much speaks for it (votes, keypoints repeating at it).
struct SuspectShift {
    float row = 0.0f, col = 0.0f;
    int weight = 0;
};

// Shifts closer than this (full-size pixels on the plane) are one.
constexpr float kShiftsApart = 6.0f;

// Of the parts found able to sit a doubt's shift away (either way), only the one of
// fewest scans: a short look-alike a pair was accepted on the judgement of is settled
// by leaving out the smaller side of that pair, whose other overlaps bore out no such
// step when their own pairs were checked. Other ambiguities stand.
std::vector<Ambiguity> SmallestForDoubts(const std::vector<Ambiguity>& found, const std::vector<SuspectShift>& doubts);

// Shifts within `apart` pixels of each other merged (their weights added, and a shift
// and its opposite count as one), the `most` weightiest kept, each with its opposite.
std::vector<std::pair<float, float>> DistinctShifts(const std::vector<SuspectShift>& shifts, float apart, int most);
