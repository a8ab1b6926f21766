/*
 * Picks which image of a group joins the adjustment next and which image it is tied to, judging
 * each pair by its verified matches counted in both directions. When a group member is already
 * placed, the unplaced member with the strongest link to a placed one wins. Otherwise the group's
 * most connected image becomes ref and its strongest partner becomes next.
 */
#include "BundleAdjust.h"

namespace {

int PairCount(const CMatrix<int>& counts, int a, int b)
{
    return counts(a, b) + counts(b, a);
}

bool AnyPlaced(const CZMRArray<int>& group, const CZMRArray<int>& placed, int n)
{
    for (int i = 0; i < n; ++i)
        if (group[i] && placed[i])
            return true;
    return false;
}

}  // namespace

// Ties go to the lowest indices: only a strictly larger count replaces the best.
bool CBundleAdjust::GetBestNextImage(int& ref, int& next, const CZMRArray<int>& group,
                                     const CZMRArray<int>& placed) const
{
    const int n = m_nImages;
    const CMatrix<int>& counts = m_nMatches;
    if (AnyPlaced(group, placed, n)) {
        int best = 0;
        for (int k = 0; k < n; ++k) {
            if (!group[k] || placed[k])
                continue;
            for (int l = 0; l < n; ++l) {
                if (!group[l] || !placed[l])
                    continue;
                if (PairCount(counts, k, l) > best) {
                    best = PairCount(counts, k, l);
                    next = k;
                    ref = l;
                }
            }
        }
        // ref and next are written only when some pair beats the running best, which starts at 0,
        // so a false result leaves them untouched.
        return best > 0;
    }

    int first = -1;
    int bestTotal = 0;
    for (int i = 0; i < n; ++i) {
        if (!group[i])
            continue;
        int total = 0;
        for (int j = 0; j < n; ++j)
            total += counts(i, j) + counts(j, i);
        if (total > bestTotal) {
            bestTotal = total;
            first = i;
        }
    }
    // first stays -1 when the group is empty or none of its members has any match, and then
    // nothing is written to ref or next.
    if (first < 0)
        return false;
    int partner = -1;
    int best = 0;
    for (int j = 0; j < n; ++j)
        if (group[j] && PairCount(counts, first, j) > best) {
            best = PairCount(counts, first, j);
            partner = j;
        }
    if (partner < 0)
        return false;
    ref = first;
    next = partner;
    return true;
}
