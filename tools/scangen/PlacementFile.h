#pragma once
// The placement file beside a set of scans: plain text, one line per file,
// numbers in the "C" locale, '#' lines for people.

#include <string>

#include "ScanSet.h"

namespace scangen {

// Throws CEngineError when the file cannot be written.
void WritePlacementFile(const std::string& path, const ScanSet& set);

// The set as written (without the source pixels); the folder is the file's own.
// Throws CEngineError, naming the file and line, when it cannot be read or parsed.
ScanSet ReadPlacementFile(const std::string& path);

}  // namespace scangen
