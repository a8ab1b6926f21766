#include "PeriodSuspects.h"

#include <cmath>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Geometry.h"
#include "Linalg.h"
#include "MatrixFun.h"
#include "OverlapAgreement.h"

namespace {

// A moved model keeping less of the overlap than this share is a different overlap.
constexpr float kKeptShare = 0.1f;
// Periods shorter than this (full-size pixels) are the shift scan's to weigh.
constexpr float kLeastPeriod = 12.0f;
// A match fits a model when the model carries its point in k this close (full-size
// pixels) to its point in l: a period is known to a pixel or two.
constexpr float kFits = 8.0f;
// The share a moved model must fit of the matches its overlap holds, against the
// model's own share, to be a suspect.
constexpr float kMatchShare = 0.25f;

// Of the matches whose point in k the model carries into scan l, the share it
// carries onto their point there.
float ShareFitting(const CMatrix<float>& model, const CMatrix<float>& p1, const CMatrix<float>& p2, const GrayScan& l)
{
    const float rows = l.Full(static_cast<float>(l.rows - 1)), cols = l.Full(static_cast<float>(l.cols - 1));
    int inside = 0, fitting = 0;
    for (int i = 0; i < p1.nCols(); ++i) {
        float r, c;
        MapPoint(model, p1(0, i), p1(1, i), r, c);
        if (!(r >= 0.0f && c >= 0.0f && r <= rows && c <= cols))
            continue;
        ++inside;
        fitting += std::hypot(r - p2(0, i), c - p2(1, i)) <= kFits ? 1 : 0;
    }
    return inside > 0 ? static_cast<float>(fitting) / static_cast<float>(inside) : 0.0f;
}

CMatrix<float> Translation(float row, float col)
{
    CMatrix<float> t(3, 3);
    t(0, 0) = t(1, 1) = t(2, 2) = 1.0f;
    t(0, 2) = row, t(1, 2) = col;
    return t;
}

}  // namespace

std::vector<VotedShift> VotedShifts(const CMatrix<float>& model, const CMatrix<float>& p1, const CMatrix<float>& p2)
{
    constexpr float kCell = 8.0f;
    constexpr int kLeastVotes = 5, kMostShifts = 6;
    std::vector<VotedShift> shifts;
    CMatrix<float> inverse;
    Inverse3x3(inverse, model);
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(inverse[i]))
            return shifts;
    auto key = [](int r, int c) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(r)) << 32 | static_cast<std::uint32_t>(c);
    };
    struct Cell {
        int votes = 0;
        float row = 0.0f, col = 0.0f;
    };
    std::unordered_map<std::uint64_t, Cell> cells;
    for (int i = 0; i < p1.nCols(); ++i) {
        float r, c;
        MapPoint(inverse, p2(0, i), p2(1, i), r, c);
        const float dr = r - p1(0, i), dc = c - p1(1, i);
        if (!(dr * dr + dc * dc >= kLeastPeriod * kLeastPeriod) || !std::isfinite(dr + dc))
            continue;
        Cell& cell = cells[key(static_cast<int>(std::floor(dr / kCell)), static_cast<int>(std::floor(dc / kCell)))];
        ++cell.votes, cell.row += dr, cell.col += dc;
    }
    std::vector<Cell> ranked;
    for (const auto& entry : cells)
        if (entry.second.votes >= kLeastVotes)
            ranked.push_back(entry.second);
    // By votes, then by place, so that the map's order does not decide.
    std::sort(ranked.begin(), ranked.end(), [](const Cell& a, const Cell& b) {
        return a.votes != b.votes ? a.votes > b.votes : std::make_pair(a.row, a.col) < std::make_pair(b.row, b.col);
    });
    for (std::size_t i = 0; i < ranked.size() && static_cast<int>(i) < kMostShifts; ++i)
        shifts.push_back({ranked[i].row / static_cast<float>(ranked[i].votes),
                          ranked[i].col / static_cast<float>(ranked[i].votes), ranked[i].votes});
    return shifts;
}

PeriodSuspect WeighPeriods(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to,
                           const ScanRepeats& repeatsK, const ScanRepeats& repeatsL, const CMatrix<float>& p1,
                           const CMatrix<float>& p2, int keptSamples)
{
    PeriodSuspect suspect;
    const float fitting = ShareFitting(model, p1, p2, to.front());
    // The model moved as `moved`: weighed when it keeps enough of the overlap and of
    // the matches' share.
    auto weigh = [&](const CMatrix<float>& moved, float row, float col, bool inScanK) {
        if (ShareFitting(moved, p1, p2, to.front()) < kMatchShare * fitting)
            return;
        const OverlapAgreement agreement = MeasureOverlap(moved, from, to);
        if (static_cast<float>(agreement.samples) < kKeptShare * static_cast<float>(keptSamples))
            return;
        ++suspect.tried;
        if (agreement.correlation > suspect.best) {
            suspect.best = agreement.correlation;
            suspect.row = row, suspect.col = col;
            suspect.inScanK = inScanK;
        }
    };
    // A shift longer than scan k along it is no step of a pattern k shows: the matches
    // voting for it pair spots of different parts of the page that merely look alike
    // (the symbols of a drawing), and the layout's judgement weighs such votes whole.
    const GrayScan& base = from.front();
    const float rowsK = base.Full(static_cast<float>(base.rows)), colsK = base.Full(static_cast<float>(base.cols));
    for (const VotedShift& shift : VotedShifts(model, p1, p2))
        if (std::fabs(shift.row) < rowsK && std::fabs(shift.col) < colsK)
            weigh(MovedModel(model, shift.row, shift.col, true), shift.row, shift.col, true);
    for (const ScanRepeats* repeats : {&repeatsK, &repeatsL})
        for (const RepeatPeriod& period : repeats->periods) {
            if (period.row * period.row + period.col * period.col < kLeastPeriod * kLeastPeriod)
                continue;
            for (float sign : {1.0f, -1.0f}) {
                const bool inScanK = repeats == &repeatsK;
                weigh(MovedModel(model, sign * period.row, sign * period.col, inScanK), sign * period.row,
                      sign * period.col, inScanK);
            }
        }
    return suspect;
}

CMatrix<float> MovedModel(const CMatrix<float>& model, float row, float col, bool inScanK)
{
    const CMatrix<float> step = Translation(row, col);
    return inScanK ? model * step : step * model;
}
