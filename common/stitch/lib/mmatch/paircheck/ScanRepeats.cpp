#include "ScanRepeats.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// Twins whose displacements share a cell of this size (full-size pixels), or one next
// to it, repeat at one period: keypoint positions are that precise at the scales a
// scan is detected at.
constexpr float kSamePeriod = 8.0f;
// Fewer twins than this at one displacement are chance likeness, not a pattern (each
// twin is usually found from both its ends).
constexpr int kLeastSupport = 8;
constexpr int kMostPeriods = 16;

struct Displacement {
    float row, col;
    int from, to;  // the keypoints
};

std::uint64_t CellKey(int row, int col)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32 | static_cast<std::uint32_t>(col);
}

int CellOf(float value) { return static_cast<int>(std::floor(value / kSamePeriod)); }

}  // namespace

ScanRepeats FindScanRepeats(const CMatrix<float>& points, const CMatrix<int>& selfMatches)
{
    ScanRepeats repeats;
    const int n = points.nCols();
    repeats.repeated.assign(n, 0);
    std::vector<Displacement> moves;
    for (int c = 0; c < selfMatches.nCols(); ++c) {
        const int a = selfMatches(0, c), b = selfMatches(1, c);
        if (a < 0 || b < 0 || a >= n || b >= n)
            continue;
        repeats.repeated[a] = repeats.repeated[b] = 1;
        Displacement d{points(0, b) - points(0, a), points(1, b) - points(1, a), a, b};
        // A period and its opposite are one.
        if (d.row < 0.0f || (d.row == 0.0f && d.col < 0.0f))
            d = {-d.row, -d.col, b, a};
        moves.push_back(d);
    }
    std::unordered_map<std::uint64_t, std::vector<int>> cells;
    for (int i = 0; i < static_cast<int>(moves.size()); ++i)
        cells[CellKey(CellOf(moves[i].row), CellOf(moves[i].col))].push_back(i);
    // The displacements of a cell and its eight neighbours, not yet taken by a period.
    auto around = [&](int row, int col, auto&& visit) {
        for (int u = -1; u <= 1; ++u)
            for (int v = -1; v <= 1; ++v) {
                const auto found = cells.find(CellKey(row + u, col + v));
                if (found != cells.end())
                    for (int i : found->second)
                        visit(i);
            }
    };
    std::vector<unsigned char> taken(moves.size(), 0);
    while (static_cast<int>(repeats.periods.size()) < kMostPeriods) {
        int bestCount = 0, bestRow = 0, bestCol = 0;
        for (const auto& cell : cells) {
            if (cell.second.empty())
                continue;
            const Displacement& d = moves[cell.second.front()];
            const int row = CellOf(d.row), col = CellOf(d.col);
            int count = 0;
            around(row, col, [&](int i) { count += taken[i] ? 0 : 1; });
            // Ties go to the cell nearest the origin, then by position, so that the
            // map's order does not decide.
            if (count > bestCount ||
                (count == bestCount && count > 0 && std::make_pair(row, col) < std::make_pair(bestRow, bestCol)))
                bestCount = count, bestRow = row, bestCol = col;
        }
        if (bestCount < kLeastSupport)
            break;
        RepeatPeriod period;
        period.top = period.left = 1e30f, period.bottom = period.right = -1e30f;
        around(bestRow, bestCol, [&](int i) {
            if (taken[i])
                return;
            taken[i] = 1;
            period.row += moves[i].row, period.col += moves[i].col;
            ++period.support;
            for (int end : {moves[i].from, moves[i].to}) {
                period.top = std::min(period.top, points(0, end)), period.bottom = std::max(period.bottom, points(0, end));
                period.left = std::min(period.left, points(1, end)), period.right = std::max(period.right, points(1, end));
            }
        });
        period.row /= static_cast<float>(period.support);
        period.col /= static_cast<float>(period.support);
        repeats.periods.push_back(period);
    }
    return repeats;
}
