/*
 * Splits paths at "/" and builds the stitched picture's path from the first and last scan names.
 */
#include "StitchNames.h"

#include "SmallHelpers.h"

namespace {
constexpr std::string::size_type kExtensionLength = 4;  // ".jpg", whatever the real length
}

std::string FolderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    // Keeps the slash, so "/d/a.jpg" gives "/d/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StitchOutputPath(const std::string& firstScan, const std::string& lastScan)
{
    std::string firstName = FileNameOf(firstScan);
    const std::string::size_type dot = firstName.rfind('.');
    // Four characters go from the last dot, so "scan.tif" gives "scan"; a name without a dot stays
    // whole.
    if (dot != std::string::npos)
        firstName.erase(dot, kExtensionLength);
    std::string lastName = FileNameOf(lastScan);
    // The picture is a JPEG: a name ending as a PPM would lie about it.
    const std::string extension = GetFileExtension(lastName);
    if (extension != "jpg" && extension != "jpeg") {
        const std::string::size_type lastDot = lastName.rfind('.');
        // "c.ppm" becomes "c.jpg", and a name without a dot, such as "c", becomes "c.jpg".
        if (lastDot != std::string::npos)
            lastName.erase(lastDot);
        lastName += ".jpg";
    }
    return FolderOf(firstScan) + "Stitch" + firstName + "-" + lastName;
}
