#pragma once
// Where the scanner card keeps its scans: "<medium>/DCIM/100_SCAN".

#include <string>
#include <vector>

// The scan folder of the first medium, in the order given, on which it exists as a
// folder; empty when no medium has one.
std::string FindScanFolder(const std::vector<std::string>& mountedMedia);
