#include "ScanFolder.h"

#include <filesystem>

std::string FindScanFolder(const std::vector<std::string>& mountedMedia)
{
    for (const std::string& medium : mountedMedia) {
        const std::string folder = medium + "/DCIM/100_SCAN";
        std::error_code ec;
        // An error reading a medium counts as no folder there, and the search goes on to the next
        // medium.
        if (std::filesystem::is_directory(folder, ec))
            return folder;
    }
    return "";
}
