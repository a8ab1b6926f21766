#pragma once
// Names the driver derives from the scan paths. Paths are split at "/" only.

#include <string>

// The path up to and including its last "/"; empty without one.
std::string FolderOf(const std::string& path);

// The part after the last "/" (the whole path without one).
std::string FileNameOf(const std::string& path);

// In the first scan's folder: "Stitch", the first file name with the four characters
// from its last "." removed, "-", then the last file name. /d/a.jpg and /d/c.jpg give
// /d/Stitcha-c.jpg. A last name without a JPEG extension gets ".jpg" in place of
// its own: /d/a.ppm and /d/c.ppm give /d/Stitcha-c.jpg.
std::string StitchOutputPath(const std::string& firstScan, const std::string& lastScan);
