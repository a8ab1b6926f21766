/*
 * Fills the layout the desktop shells use, with backslash separators whatever the platform.
 */
#include "ResultsLayout.h"

ResultsLayout DriverResultsLayout()
{
    ResultsLayout layout;
    layout.separator = '\\';
    layout.besideScans = "results\\";
    layout.fixedFolder = "c:\\results\\";
    layout.besideProgram = "results\\";
    return layout;
}
