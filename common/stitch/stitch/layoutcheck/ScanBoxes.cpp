/*
 * Bounds each scan's pyramid on the plane through its placement, padded by kSpare, then lists, for
 * a set of scans, which others' boxes meet each one's box after a shift. PlacedBoxes builds the
 * boxes once, and MeetingBoxes only reads them by scan index.
 */
#include "ScanBoxes.h"

#include <algorithm>

namespace {

// Plane pixels added round each box: rounding of the poses must never part two boxes
// whose scans touch.
constexpr float kSpare = 4.0f;

}  // namespace

std::vector<PlaneBox> PlacedBoxes(const LayoutScene& scene)
{
    std::vector<PlaneBox> boxes(scene.placements.size());
    for (int scan : scene.scans) {
        PlaneBox box;
        bool first = true;
        // Every level's four corners, taken one pixel outside its grid on each side, so the box
        // holds whole pixels and not only their centres.
        for (const GrayScan& level : scene.grays[scan])
            for (float r : {level.Full(-1.0f), level.Full(static_cast<float>(level.rows))})
                for (float c : {level.Full(-1.0f), level.Full(static_cast<float>(level.cols))}) {
                    float pr, pc;
                    scene.placements[scan].Map(r, c, pr, pc);
                    box.top = first ? pr : std::min(box.top, pr), box.bottom = first ? pr : std::max(box.bottom, pr);
                    box.left = first ? pc : std::min(box.left, pc), box.right = first ? pc : std::max(box.right, pc);
                    first = false;
                }
        // A scan with no levels keeps the default box (bottom and right below top and left), which
        // Meets never reports as meeting.
        if (first)
            continue;
        box.top -= kSpare, box.left -= kSpare, box.bottom += kSpare, box.right += kSpare;
        boxes[scan] = box;
    }
    return boxes;
}

std::vector<std::vector<int>> MeetingBoxes(const std::vector<PlaneBox>& boxes, const std::vector<int>& scans,
                                           float row, float col)
{
    std::vector<std::vector<int>> meeting(scans.size());
    // Every ordered pair is tried, so meeting[x] holds positions in ascending order and a pair
    // appears from both sides.
    for (std::size_t x = 0; x < scans.size(); ++x)
        for (std::size_t y = 0; y < scans.size(); ++y)
            if (x != y && boxes[scans[x]].Meets(boxes[scans[y]], row, col))
                meeting[x].push_back(static_cast<int>(y));
    return meeting;
}
