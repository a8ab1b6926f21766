/*
 * Turns the engine's stage reports into one value from 0 to kWhole that never decreases.
 */
#include "OverallProgress.h"

#include <algorithm>

namespace {

constexpr int kSharedStages = 7;  // stages 0 to 6
constexpr int kOptimisation = 7;

}  // namespace

int ItemsDone(int stage, int count) { return stage == kOptimisation ? count : count - 1; }

void COverallProgress::Report(int stage, int count, int max)
{
    if (stage >= 0 && stage < kSharedStages) {
        m_stage = stage;
        m_items = std::max(max, 0);
        m_itemsDone = std::clamp(ItemsDone(stage, count), 0, m_items);
        m_inItem = 0.0;
    } else if (stage == kOptimisation && m_stage >= 0) {
        m_inItem = max > 0 ? std::clamp(static_cast<double>(count) / max, 0.0, 1.0) : 0.0;
    } else {
        return;
    }
    // For example, stage 2 with count 3 and max 5 marks 2 of 5 items done. That is 0.4 of the
    // stage, so done is 2.4 × 1000 / 7 = 342.
    const double stageDone = m_items > 0 ? std::min((m_itemsDone + m_inItem) / m_items, 1.0) : 0.0;
    const int done = static_cast<int>((m_stage + stageDone) * kWhole / kSharedStages);
    // Stages that interleave (rendering and blending by blocks) must not pull it back.
    m_done = std::max(m_done, std::min(done, kWhole - 1));
}
