#pragma once
// How far the whole stitch has come, from the engine's reports. Stages 0 to 6 take
// an equal share each; a report of one of them starts its item `count`, so the items
// before it are done; the optimisation's reports (stage 7) move on inside the item
// under way. It never goes back, and it is whole only once the picture is written.

class COverallProgress {
public:
    static constexpr int kWhole = 1000;

    void Report(int stage, int count, int max);
    void PictureWritten() { m_done = kWhole; }
    // 0 to kWhole.
    int Done() const { return m_done; }

private:
    int m_stage = -1;  // the last report of stages 0 to 6
    int m_itemsDone = 0;
    int m_items = 0;
    double m_inItem = 0.0;  // the part of the item under way that the optimiser did
    int m_done = 0;
};

// The items a report says are done: those before the one it starts, except for the
// optimisation's reports, which count what is done.
int ItemsDone(int stage, int count);
