#pragma once
// Panorell's command line. The scans given are what the picker would have chosen.

#include <string>
#include <vector>

#include "Settings.h"

// The settings Panorell reads: opener, mountTable, mediaRoot.
cocoa::Settings PanorellSettings();

struct PanorellRequest {
    bool help = false;
    bool guide = false;      // open the scanning guide beside the program
    bool verbose = false;    // the engine's log on standard error
    bool open = false;       // open the picture once written
    bool overwrite = false;  // "Yes" to replacing an existing picture
    std::string answerAll;   // "Yes" or "No" to every question; empty: ask
    cocoa::Settings settings = PanorellSettings();
    std::vector<std::string> scans;
};

// False with `error` set when an option is unknown, lacks its value or contradicts
// another. Scans are checked by PickScans.
bool ParsePanorellArguments(int argc, const char* const* argv, PanorellRequest& request, std::string& error);

// What the picker allows: files that exist, named "*.jpg" or "*.JPG", two or more.
// `picked` gets them made absolute, in the order given. False with the cause.
bool PickScans(const std::vector<std::string>& given, std::vector<std::string>& picked, std::string& error);

// `scanFolder`: the scanner card's scan folder, named when a card is mounted.
std::string PanorellUsage(const std::string& scanFolder);
