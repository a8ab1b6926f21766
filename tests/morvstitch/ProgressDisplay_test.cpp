/*
 * Checks CProgressDisplay by capturing its output in an in-memory stream. Shown feeds in a list of
 * percentages, finishes the display and returns the text. Plain output writes one line per changed
 * percentage, capped at 100. Terminal output redraws one bar and then ends its line.
 */
#include "ProgressDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// What the display wrote for these reports.
std::string Shown(bool terminal, std::initializer_list<int> reports)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    // The display is destroyed in the inner scope before fclose, and buffer and size hold the
    // final text only after fclose.
    std::FILE* out = open_memstream(&buffer, &size);
    {
        CProgressDisplay display(out, terminal);
        for (int percent : reports)
            display.Show(percent);
        display.Finish();
    }
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

TEST(ProgressDisplay, WritesPlainLinesOnlyWhenThePercentageChangesAndNeverAbove100)
{
    // 118 and 127 both clamp to 100 and are equal, so only one "progress 100%" line follows 99.
    EXPECT_EQ(Shown(false, {9, 9, 18, 99, 118, 127}), "progress 9%\nprogress 18%\nprogress 99%\nprogress 100%\n");
    EXPECT_EQ(Shown(false, {}), "");
}

TEST(ProgressDisplay, RedrawsOneBarOnATerminalAndEndsItsLine)
{
    const std::string bar = Shown(true, {0, 50, 250});
    EXPECT_EQ(bar, "\r[........................................]   0%"
                   "\r[####################....................]  50%"
                   "\r[########################################] 100%\n");
    // No bar, no line to end.
    EXPECT_EQ(Shown(true, {}), "");
}

}  // namespace
