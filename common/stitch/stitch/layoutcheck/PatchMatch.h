#pragma once
// One small patch of a scan sought in another scan near where a layout lays it: the
// shift at which the other scan's gray values agree best with the patch's (a gain and
// an offset between the two scans allowed), to a fraction of a pixel, and how sharply
// they agree there: the spread of that shift, from how the patch's gray values vary
// and how much of them the shift leaves unexplained. A patch of one straight edge or
// of smooth shading agrees as well all along the edge or the shading, and its spread
// says so.

#include <algorithm>
#include <vector>

#include "MatchRefine.h"
#include "ScanPlacement.h"

struct PatchFound {
    bool found = false;    // a peak inside the search, with room round it to refine
    float agreement = 0.0f;  // correlation at the best whole-pixel shift
    float gain = 0.0f;       // of B's gray values onto A's there
    // Where scan B holds what the patch of A holds: A's patch moved this far (A's
    // level pixels), then laid on B by the layout.
    float dRow = 0.0f, dCol = 0.0f;
    // The shift's covariance, A's level pixels squared.
    float rowRow = 0.0f, rowCol = 0.0f, colCol = 0.0f;
};

class PatchMatcher {
public:
    // Patches of side x side pixels of A's level, sought up to `search` pixels either way.
    PatchMatcher(int side, int search);

    int Side() const { return m_side; }
    int Search() const { return m_search; }

    // Reads the patch of A's level at (top, left) and what the layout lays over it of
    // B, out to the search's reach; false when part of that lies outside either scan.
    // aOntoB carries A's full-size positions onto B's.
    bool Read(const GrayScan& a, int top, int left, const GrayScan& b, const ScanPlacement& aOntoB);
    // How much the patch's gray values vary (their spread, gray levels), and their mean.
    float Spread() const { return m_spread; }
    float Mean() const { return m_mean; }
    // The mean gray value of what B holds under the patch moved a whole-pixel shift.
    float OtherMean(int dRow, int dCol) const;

    // The best whole-pixel shift, within `reach` (at most the search) of `centreRow`,
    // `centreCol`, and the gain there.
    PatchFound Seek(int reach, int centreRow = 0, int centreCol = 0) const;
    // Refines a shift Seek found to a fraction of a pixel, with B's gray values taken
    // times `gain` (the overlap's), and gives its covariance; false when the patch does
    // not pin it.
    bool Refine(PatchFound& found, float gain) const;
    // The best correlation within `reach` of the given whole-pixel shift.
    float BestAgreement(int reach, int centreRow, int centreCol) const;
    // The same, with the shift that gave it.
    float BestAgreement(int reach, int centreRow, int centreCol, int& bestRow, int& bestCol) const;

private:
    // The correlations at `count` (at most 4) shifts from (dRow, dCol) along the row.
    void CorrelationsAt(int dRow, int dCol, int count, float* correlations) const;
    // Calls visit(dRow, dCol, correlation) for every shift within `reach` of the centre
    // and the search, row by row, each row from the left.
    template <class Visit>
    void ForCorrelations(int reach, int centreRow, int centreCol, Visit visit) const
    {
        const int firstCol = std::max(centreCol - reach, -m_search), lastCol = std::min(centreCol + reach, m_search);
        for (int dr = std::max(centreRow - reach, -m_search); dr <= std::min(centreRow + reach, m_search); ++dr)
            for (int dc = firstCol; dc <= lastCol; dc += 4) {
                float correlations[4];
                const int count = std::min(4, lastCol - dc + 1);
                CorrelationsAt(dr, dc, count, correlations);
                for (int k = 0; k < count; ++k)
                    visit(dr, dc + k, correlations[k]);
            }
    }
    float GainAt(int dRow, int dCol) const;
    // B's window at a position of its grid (rows and columns from -search).
    float Window(float row, float col) const;

    int m_side, m_search, m_width;
    std::vector<float> m_patch;   // side x side, about its mean
    std::vector<float> m_window;  // (side + 2 search)^2
    std::vector<double> m_sums, m_squares;  // summed-area tables of the window, one wider
    std::vector<float> m_box, m_across;     // B smoothed over the window's box, and a pass of it
    std::vector<float> m_gray;              // a row of pixels being smoothed
    float m_spread = 0.0f;
    float m_mean = 0.0f;
    float m_norm = 0.0f;  // of m_patch
};
