#pragma once
// How a program lays out its results folder: the separator that joins the folders of
// the results tree, and where the folder goes when params.txt names none.

#include <string>

struct ResultsLayout {
    char separator = '\\';
    std::string besideScans;    // resultsLoc 1: the image folder followed by this
    std::string fixedFolder;    // resultsLoc 2
    std::string besideProgram;  // any other resultsLoc: the application folder followed by this

    // "results" and the separator: what a given folder is completed with.
    std::string ResultsFolderName() const { return std::string("results") + separator; }
    // A folder of the results tree, such as "bundle", with the separator.
    std::string Sub(const std::string& folder) const { return folder + separator; }
};

// The desktop shells' layout: backslashes on every platform, "results\" beside the
// scans or the program, "c:\results\".
ResultsLayout DriverResultsLayout();
