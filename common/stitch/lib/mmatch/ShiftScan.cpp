#include "ShiftScan.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Samples of the overlap on the coarse level, searched at every shift.
constexpr int kCoarseBudget = 1000;
// Samples of the overlap on the fine level, weighed at each shift tried there.
constexpr int kFineBudget = 2000;
// The finest level weighed: fine enough for a line of text, coarse enough for sensor
// noise and JPEG blocks to average out.
constexpr float kFineSpacing = 4.0f;
// Steps either way at most: the budget keeps the overlap small, this the odd shape.
constexpr int kMostReach = 256;
// Below this RMS of smoothed second differences an overlap is blank paper or flat
// colour on that level, and its correlations are noise.
constexpr float kLeastDetail = 0.6f;
// A shift must keep this share of the model's overlap to be weighed against it.
constexpr float kKeptShare = 0.15f;
// Coarse alignments other than the model's own weighed on the fine level, first on a
// few samples, the best of them then on all: a texture finer than the coarse level
// ranks them there only roughly.
constexpr int kRivals = 12;
constexpr int kRivalsWeighedWhole = 2;
constexpr int kRoughBudget = 300;
constexpr float kClearlyBetter = 0.02f;
// Agreement this close to the model's elsewhere: the overlap repeats, or runs on
// unchanged along a soft edge.
constexpr float kRepeatMargin = 0.1f;

struct Mapper {
    const CMatrix<float>& m;
    void operator()(float r, float c, float& r2, float& c2) const
    {
        const float w = m(2, 0) * r + m(2, 1) * c + m(2, 2);
        r2 = (m(0, 0) * r + m(0, 1) * c + m(0, 2)) / w;
        c2 = (m(1, 0) * r + m(1, 1) * c + m(1, 2)) / w;
    }
};

// A level of the pyramid, halved further until its pixels lie about `spacing` apart;
// only the halvings beyond the pyramid's last level are made.
class Level {
public:
    Level(const GrayPyramid& pyramid, float spacing) : m_scan(&LevelNear(pyramid, spacing))
    {
        while (m_scan->toFull < 0.75f * spacing && m_scan->rows >= 8 && m_scan->cols >= 8) {
            m_halved = HalveGray(*m_scan);
            m_scan = &m_halved;
        }
    }
    Level(const Level&) = delete;  // m_scan may point at m_halved
    Level& operator=(const Level&) = delete;

    const GrayScan& operator*() const { return *m_scan; }
    const GrayScan* operator->() const { return m_scan; }

private:
    const GrayScan* m_scan;
    GrayScan m_halved;
};

// 4 v minus its four neighbours, 0 on the border, then smoothed by [1 2 1] both ways:
// an edge's agreement then falls off over a few steps rather than one, and a shift
// between two steps is not missed.
std::vector<float> SecondDifferences(const GrayScan& scan)
{
    const int rows = scan.rows, cols = scan.cols;
    const std::size_t n = static_cast<std::size_t>(rows) * cols;
    std::vector<float> lap(n, 0.0f), across(n, 0.0f), out(n, 0.0f);
    const unsigned char* p = scan.pixels.data();
    for (int r = 1; r + 1 < rows; ++r)
        for (int c = 1; c + 1 < cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            lap[i] = 4.0f * p[i] - p[i - 1] - p[i + 1] - p[i - cols] - p[i + cols];
        }
    for (int r = 1; r + 1 < rows; ++r)
        for (int c = 1; c + 1 < cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            across[i] = 0.25f * (lap[i - 1] + 2.0f * lap[i] + lap[i + 1]);
        }
    for (int r = 1; r + 1 < rows; ++r)
        for (int c = 1; c + 1 < cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * cols + c;
            out[i] = 0.25f * (across[i - cols] + 2.0f * across[i] + across[i + cols]);
        }
    return out;
}

bool Inside(const GrayScan& l, float row, float col)
{
    return row >= 1.0f && col >= 1.0f && row <= static_cast<float>(l.rows - 2) && col <= static_cast<float>(l.cols - 2);
}

// The bounding box, on a level's grid of scan k, of the pixels the model maps inside
// scan l, and how many there are.
struct Overlap {
    int top = 0, bottom = -1, left = 0, right = -1;
    int count = 0;
};

Overlap FindOverlap(const Mapper& map, const GrayScan& k, const GrayScan& l)
{
    Overlap o;
    o.top = k.rows, o.left = k.cols;
    for (int i = 1; i + 1 < k.rows; ++i)
        for (int j = 1; j + 1 < k.cols; ++j) {
            float r2, c2;
            map(k.Full(static_cast<float>(i)), k.Full(static_cast<float>(j)), r2, c2);
            if (!Inside(l, l.Local(r2), l.Local(c2)))
                continue;
            ++o.count;
            o.top = std::min(o.top, i), o.bottom = std::max(o.bottom, i);
            o.left = std::min(o.left, j), o.right = std::max(o.right, j);
        }
    return o;
}

// Full-size pixels apart of the finest level on which the overlap holds at most
// `budget` samples; 0 when the model leaves no overlap.
float BudgetSpacing(const Mapper& map, const GrayPyramid& from, const GrayPyramid& to, int budget)
{
    const GrayScan& coarsest = from.back();
    const Overlap rough = FindOverlap(map, coarsest, LevelNear(to, coarsest.toFull));
    if (rough.count == 0)
        return 0.0f;
    float spacing = coarsest.toFull;
    for (float n = static_cast<float>(rough.count); n > static_cast<float>(budget); n *= 0.25f)
        spacing *= 2.0f;
    return spacing;
}

// Which rows and columns of k's grid are sampled: every row-th and col-th, so that
// about `budget` samples of the overlap remain, the rows of a long overlap the sparser:
// each sampled row then holds enough samples to be worth its reading.
struct Stride {
    int row = 1, col = 1;
};

Stride StrideFor(const Overlap& box, int budget)
{
    int square = 1;
    while (box.count / (square * square) > budget)
        ++square;
    const float aspect = static_cast<float>(box.bottom - box.top + 1) / static_cast<float>(box.right - box.left + 1);
    Stride stride;
    if (aspect >= 1.0f) {
        stride.col = std::max(1, static_cast<int>(std::lround(static_cast<float>(square) / std::sqrt(aspect))));
        stride.row = (square * square + stride.col - 1) / stride.col;
    } else {
        stride.row = std::max(1, static_cast<int>(std::lround(static_cast<float>(square) * std::sqrt(aspect))));
        stride.col = (square * square + stride.row - 1) / stride.row;
    }
    return stride;
}

// Both scans' second differences on one level, scan l's read where the model puts
// points of scan k's grid.
class DetailPair {
public:
    DetailPair(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to, float spacing)
        : m_k(from, spacing), m_l(to, m_k->toFull), k(*m_k), l(*m_l), m_map{model}
    {
        box = FindOverlap(m_map, k, l);
        dk = SecondDifferences(k);
        dl = SecondDifferences(l);
    }
    DetailPair(const DetailPair&) = delete;
    DetailPair& operator=(const DetailPair&) = delete;

    bool Empty() const { return box.count == 0; }

    // Scan l's detail where the model puts the point (row, col) of k's level grid.
    bool AtL(float row, float col, float& value) const
    {
        float r2, c2;
        m_map(k.Full(row), k.Full(col), r2, c2);
        const float lr = l.Local(r2), lc = l.Local(c2);
        if (!Inside(l, lr, lc))
            return false;
        const int r = static_cast<int>(lr), c = static_cast<int>(lc);
        const float fr = lr - static_cast<float>(r), fc = lc - static_cast<float>(c);
        const float* p = dl.data() + static_cast<std::size_t>(r) * l.cols + c;
        const float upper = p[0] + fc * (p[1] - p[0]);
        const float lower = p[l.cols] + fc * (p[l.cols + 1] - p[l.cols]);
        value = upper + fr * (lower - upper);
        return true;
    }

private:
    Level m_k, m_l;

public:
    const GrayScan& k;
    const GrayScan& l;
    Overlap box;
    std::vector<float> dk, dl;

private:
    Mapper m_map;
};

// The correlation at every whole shift within the reach of (centreRow, centreCol), over
// the sampled rows and columns of k: scan l's detail is read once onto k's grid round
// the overlap. A part of a step (`between`) may be added to every shift.
struct Between {
    float row = 0.0f, col = 0.0f;
};

ShiftScan Surface(const DetailPair& pair, const Overlap& box, int rowReach, int colReach, Stride stride,
                  int centreRow = 0, int centreCol = 0, Between between = Between())
{
    ShiftScan scan;
    const GrayScan& k = pair.k;
    scan.step = k.toFull;
    scan.rowReach = rowReach, scan.colReach = colReach;
    const int top = box.top + centreRow - rowReach, left = box.left + centreCol - colReach;
    const int rows = box.bottom - box.top + 1 + 2 * rowReach;
    const int cols = box.right - box.left + 1 + 2 * colReach;
    std::vector<float> w(static_cast<std::size_t>(rows) * cols, 0.0f), wMask(w.size(), 0.0f);
    std::vector<int> first(rows, cols), last(rows, -1);  // each canvas row's span inside l
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            const std::size_t at = static_cast<std::size_t>(i) * cols + j;
            if (!pair.AtL(static_cast<float>(top + i) + between.row, static_cast<float>(left + j) + between.col, w[at]))
                continue;
            wMask[at] = 1.0f;
            first[i] = std::min(first[i], j), last[i] = std::max(last[i], j);
        }
    // k's rows and columns sampled: those the shifts may bring onto the canvas.
    const int kTop = std::max(1, box.top - 2 * rowReach), kBottom = std::min(k.rows - 2, box.bottom + 2 * rowReach);
    const int kLeft = std::max(1, box.left - 2 * colReach), kRight = std::min(k.cols - 2, box.right + 2 * colReach);

    const std::size_t shifts = static_cast<std::size_t>(2 * rowReach + 1) * (2 * colReach + 1);
    scan.correlation.assign(shifts, 0.0f);
    scan.samples.assign(shifts, 0);
    for (int dr = -rowReach; dr <= rowReach; ++dr)
        for (int dc = -colReach; dc <= colReach; ++dc) {
            double kl = 0, kk = 0, ll = 0;
            int n = 0;
            // The sampled rows of k that this shift brings onto the canvas.
            const int lowest = std::max(kTop, top - centreRow - dr);
            const int firstRow = kTop + (lowest - kTop + stride.row - 1) / stride.row * stride.row;
            const int lastRow = std::min(kBottom, top + rows - 1 - centreRow - dr);
            for (int i = firstRow; i <= lastRow; i += stride.row) {
                const int canvasRow = i + centreRow + dr - top;
                if (first[canvasRow] > last[canvasRow])
                    continue;
                // Sampled columns j of k whose shifted point lies on this canvas row's span.
                int begin = std::max(kLeft, first[canvasRow] + left - centreCol - dc);
                const int end = std::min(kRight, last[canvasRow] + left - centreCol - dc);
                begin = kLeft + (begin - kLeft + stride.col - 1) / stride.col * stride.col;
                if (begin > end)
                    continue;
                const float* a = pair.dk.data() + static_cast<std::size_t>(i) * k.cols;
                const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(canvasRow) * cols - left + centreCol + dc;
                const float* b = w.data() + rowStart;
                const float* bMask = wMask.data() + rowStart;
                // Row sums in single precision, the rows summed in double.
                float rowKl = 0, rowKk = 0, rowLl = 0, rowN = 0;
                for (int j = begin; j <= end; j += stride.col) {
                    rowKl += a[j] * b[j];
                    rowKk += a[j] * a[j] * bMask[j];
                    rowLl += b[j] * b[j];
                    rowN += bMask[j];
                }
                kl += rowKl, kk += rowKk, ll += rowLl;
                n += static_cast<int>(rowN);
            }
            const int at = scan.Index(dr, dc);
            scan.samples[at] = n;
            if (kk > 0 && ll > 0)
                scan.correlation[at] = static_cast<float>(kl / std::sqrt(kk * ll));
            if (dr == 0 && dc == 0 && n > 0)
                scan.detail = static_cast<float>(std::sqrt(kk / n));
        }
    return scan;
}

// Across the overlap as far as it reaches; along a long one, half its length.
void Reach(const Overlap& box, int& rowReach, int& colReach)
{
    const int height = box.bottom - box.top + 1, width = box.right - box.left + 1;
    rowReach = std::clamp(height > 2 * width ? height / 2 : height, 1, kMostReach);
    colReach = std::clamp(width > 2 * height ? width / 2 : width, 1, kMostReach);
}

float BestNearModel(const ShiftScan& scan)
{
    float best = -1.0f;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            if (std::abs(dr) <= scan.rowReach && std::abs(dc) <= scan.colReach)
                best = std::max(best, scan.correlation[scan.Index(dr, dc)]);
    return best;
}

struct Peak {
    float value;
    int row, col;
};

// The scan's local maxima at least `away` steps from the model, on shifts that keep
// enough of the model's overlap, best first.
std::vector<Peak> PeaksAway(const ShiftScan& scan, int away)
{
    const float enough = kKeptShare * static_cast<float>(scan.samples[scan.Index(0, 0)]);
    auto counted = [&](int dr, int dc) {
        return std::abs(dr) <= scan.rowReach && std::abs(dc) <= scan.colReach &&
               static_cast<float>(scan.samples[scan.Index(dr, dc)]) >= enough;
    };
    std::vector<Peak> peaks;
    for (int dr = -scan.rowReach; dr <= scan.rowReach; ++dr)
        for (int dc = -scan.colReach; dc <= scan.colReach; ++dc) {
            if (std::max(std::abs(dr), std::abs(dc)) < away || !counted(dr, dc))
                continue;
            const float c = scan.correlation[scan.Index(dr, dc)];
            bool highest = true;
            for (int u = -1; u <= 1 && highest; ++u)
                for (int v = -1; v <= 1 && highest; ++v)
                    highest = (u == 0 && v == 0) || !counted(dr + u, dc + v) ||
                              scan.correlation[scan.Index(dr + u, dc + v)] <= c;
            if (highest)
                peaks.push_back({c, dr, dc});
        }
    std::sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.value > b.value; });
    return peaks;
}

}  // namespace

ShiftScan ScanShifts(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to, int budget)
{
    if (from.empty() || to.empty() || model.nRows() != 3 || model.nCols() != 3 || budget <= 0)
        return ShiftScan();
    const float spacing = BudgetSpacing(Mapper{model}, from, to, budget);
    if (spacing == 0.0f)
        return ShiftScan();
    const DetailPair pair(model, from, to, spacing);
    if (pair.Empty())
        return ShiftScan();
    int rowReach, colReach;
    Reach(pair.box, rowReach, colReach);
    return Surface(pair, pair.box, rowReach, colReach, Stride());
}

ShiftVerdict JudgeShifts(const CMatrix<float>& model, const GrayPyramid& from, const GrayPyramid& to)
{
    ShiftVerdict verdict;
    if (from.empty() || to.empty() || model.nRows() != 3 || model.nCols() != 3)
        return verdict;
    const float coarseSpacing = BudgetSpacing(Mapper{model}, from, to, kCoarseBudget);
    if (coarseSpacing == 0.0f)
        return verdict;
    const DetailPair coarse(model, from, to, coarseSpacing);
    if (coarse.Empty())
        return verdict;
    verdict.overlap = true;
    int rowReach, colReach;
    Reach(coarse.box, rowReach, colReach);
    const ShiftScan coarseScan = Surface(coarse, coarse.box, rowReach, colReach, Stride());
    verdict.coarseStep = coarseScan.step;
    verdict.coarseDetail = coarseScan.detail;
    verdict.coarseAtModel = BestNearModel(coarseScan);

    // The finest level from kFineSpacing on with detail to judge by; the coarse one
    // when none finer has.
    std::unique_ptr<DetailPair> finer;
    for (float spacing = std::max(kFineSpacing, from.front().toFull); spacing < 0.75f * coarse.k.toFull;
         spacing *= 2.0f) {
        auto candidate = std::make_unique<DetailPair>(model, from, to, spacing);
        if (candidate->Empty())
            break;
        const ShiftScan atModel = Surface(*candidate, candidate->box, 0, 0, StrideFor(candidate->box, kFineBudget));
        if (atModel.detail >= kLeastDetail) {
            finer = std::move(candidate);
            break;
        }
    }
    const DetailPair& fine = finer ? *finer : coarse;
    const Stride stride = StrideFor(fine.box, kFineBudget);
    const float ratio = coarse.k.toFull / fine.k.toFull;  // fine steps per coarse step
    verdict.fineStep = fine.k.toFull;

    // Round the model on the fine level, as far as half a coarse step beyond the coarse
    // level's own reach round it.
    const int localReach = std::max(3, static_cast<int>(std::ceil(1.5f * ratio)));
    const ShiftScan local = Surface(fine, fine.box, localReach, localReach, stride);
    verdict.fineDetail = local.detail;
    verdict.judged = local.detail >= kLeastDetail;
    verdict.atModel = BestNearModel(local);
    const float enough = kKeptShare * static_cast<float>(local.samples[local.Index(0, 0)]);
    for (const Peak& peak : PeaksAway(local, 2))
        if (peak.value > verdict.rival) {
            verdict.rival = peak.value;
            verdict.rivalRow = static_cast<float>(peak.row) * fine.k.toFull;
            verdict.rivalCol = static_cast<float>(peak.col) * fine.k.toFull;
        }
    // The coarse level's best other alignments, each sought on the fine level at every
    // whole step within half a coarse step of it: a fine peak is a step or two wide.
    const int around = static_cast<int>(std::ceil(0.5f * ratio)) + 1;
    const Stride rough = StrideFor(fine.box, kRoughBudget);
    const float roughEnough = kKeptShare * static_cast<float>(Surface(fine, fine.box, 0, 0, rough).samples[0]);
    // The best fine shift round a coarse peak, on `sampled` rows and columns.
    auto bestAround = [&](int row, int col, Stride sampled, float least, Peak& best) {
        const ShiftScan there = Surface(fine, fine.box, around, around, sampled, row, col);
        best = {-1.0f, row, col};
        for (int u = -around; u <= around; ++u)
            for (int v = -around; v <= around; ++v) {
                const int at = there.Index(u, v);
                if (static_cast<float>(there.samples[at]) >= least && there.correlation[at] > best.value)
                    best = {there.correlation[at], row + u, col + v};
            }
    };
    std::vector<Peak> roughly;
    const std::vector<Peak> away = PeaksAway(coarseScan, 2);
    for (std::size_t p = 0; p < away.size() && p < static_cast<std::size_t>(kRivals); ++p) {
        Peak best;
        bestAround(static_cast<int>(std::lround(static_cast<float>(away[p].row) * ratio)),
                   static_cast<int>(std::lround(static_cast<float>(away[p].col) * ratio)), rough, roughEnough, best);
        roughly.push_back(best);
    }
    std::sort(roughly.begin(), roughly.end(), [](const Peak& a, const Peak& b) { return a.value > b.value; });
    Peak rival{-1.0f, 0, 0};
    for (std::size_t p = 0; p < roughly.size() && p < static_cast<std::size_t>(kRivalsWeighedWhole); ++p) {
        Peak best;
        bestAround(roughly[p].row, roughly[p].col, stride, enough, best);
        if (best.value > rival.value)
            rival = best;
    }
    // A period of the picture seldom falls on a whole fine step, and a fine texture
    // agrees much less half a step off: the rival is weighed between the steps too.
    if (rival.value > verdict.rival) {
        verdict.rival = rival.value;
        verdict.rivalRow = static_cast<float>(rival.row) * fine.k.toFull;
        verdict.rivalCol = static_cast<float>(rival.col) * fine.k.toFull;
        for (float u : {-0.5f, 0.0f, 0.5f})
            for (float v : {-0.5f, 0.0f, 0.5f}) {
                const ShiftScan there = Surface(fine, fine.box, 0, 0, stride, rival.row, rival.col, Between{u, v});
                if (static_cast<float>(there.samples[0]) >= enough && there.correlation[0] > verdict.rival) {
                    verdict.rival = there.correlation[0];
                    verdict.rivalRow = (static_cast<float>(rival.row) + u) * fine.k.toFull;
                    verdict.rivalCol = (static_cast<float>(rival.col) + v) * fine.k.toFull;
                }
            }
    }
    verdict.elsewhere = verdict.rival > verdict.atModel + kClearlyBetter;
    verdict.repeats = verdict.rival > verdict.atModel - kRepeatMargin;
    return verdict;
}
