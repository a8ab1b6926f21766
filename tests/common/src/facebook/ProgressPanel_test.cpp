/*
 * Tests for UploadPercent and ProgressPanel. The overall percent counts finished files plus the
 * current file's written share, divided by the file count and cut to an int in single precision.
 * The panel turns updateProgress into a delegate call with that percent and the current file's
 * name, and its cancel button calls the callback it was given.
 */
#include "ProgressPanel.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace facebook;

TEST(ProgressPanel, PercentIsTheShareOfAllFilesInSinglePrecision)
{
    struct Case {
        uint64_t written, total;
        int index, count;
        int percent;
    };
    // For example, {500, 1000, 1, 2} gives (1 + 0.5) / 2 = 0.75, which is 75. {1000, 1000, 0, 3}
    // gives 1 / 3, cut to 33. A zero total counts only the finished files, and a zero count gives
    // 0.
    const Case cases[] = {
        {500, 1000, 1, 2, 75},   // half of the second of two bodies
        {29, 100, 0, 1, 28},     // 0.29f is a little below 0.29: the cut gives 28
        {0, 1000, 0, 2, 0},
        {1000, 1000, 1, 2, 100},
        {1000, 1000, 0, 3, 33},
        {1000, 1000, 1, 3, 66},
        {10, 0, 1, 2, 50},       // size not known yet: nothing of this file counts
        {5, 10, 0, 0, 0},        // no files
    };
    for (const Case& c : cases)
        EXPECT_EQ(UploadPercent(c.written, c.total, c.index, c.count), c.percent)
            << c.written << "/" << c.total << " of file " << c.index << " of " << c.count;
}

class RecordingDelegate : public IProgressPanelDelegate {
public:
    void progressPanelProgress(int percent, const std::string& name) override { reports.emplace_back(percent, name); }
    std::vector<std::pair<int, std::string>> reports;
};

TEST(ProgressPanel, ReportsThePercentOfTheCurrentFileByName)
{
    RecordingDelegate delegate;
    int cancels = 0;
    // The third argument is called when the cancel button is pressed.
    ProgressPanel panel(2, &delegate, [&] { ++cancels; });
    panel.startProgressForFile("a.jpg", 0);
    panel.updateProgress(500, 1000);
    panel.startProgressForFile("b.png", 1);
    panel.updateProgress(500, 1000);
    panel.cancelButton();
    // Half of the first of two files is 25, and half of the second is 75.
    const std::vector<std::pair<int, std::string>> expected = {{25, "a.jpg"}, {75, "b.png"}};
    EXPECT_EQ(delegate.reports, expected);
    EXPECT_EQ(cancels, 1);
}

}  // namespace
