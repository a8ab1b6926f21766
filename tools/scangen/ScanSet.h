#pragma once
// A set of sample scans on disk: the pieces, the picture they were cut from and
// the placement file that says where each piece lies on it.

#include <string>
#include <vector>

#include "Image.h"
#include "PiecePlacement.h"
#include "ScanSetOptions.h"

namespace scangen {

constexpr const char* kPlacementFileName = "placements.txt";

struct ScanSet {
    std::string folder;
    std::string sourceFile;  // names are inside the folder
    int sourceRows = 0, sourceCols = 0;
    std::vector<PiecePlacement> pieces;
    std::vector<std::string> unrelated;  // pieces of other pictures
    // The drawn picture before any file compression; empty when read from a file.
    ZMR::CImage<float> source;

    std::string PathOf(const std::string& name) const;
    std::vector<std::string> PiecePaths() const;
    std::vector<std::string> UnrelatedPaths() const;
    // The pieces, then the unrelated pictures.
    std::vector<std::string> AllPaths() const;
};

// Draws, cuts and writes a set into `folder` (created when missing); files of the
// same names there are replaced. Throws CEngineError for invalid options or a file
// that cannot be written.
ScanSet MakeScanSet(const std::string& folder, const ScanSetOptions& options);

}  // namespace scangen
