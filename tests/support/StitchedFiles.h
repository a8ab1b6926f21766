#pragma once
// What a stitching program left in a folder: files whose name starts with "Stitch",
// and leftovers of a write (".Stitch..."), so a test can tell that nothing was written.

#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> StitchedFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Stitch", 0) == 0 || name.rfind(".Stitch", 0) == 0)
            found.push_back(name);
    }
    return found;
}
