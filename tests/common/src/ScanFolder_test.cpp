/*
 * FindScanFolder returns "DCIM/100_SCAN" under the first medium in the list where that path is a
 * folder, and returns an empty string when there is none. The test covers a medium without that
 * folder, one where the name is a plain file, two media that both have it, a medium that does not
 * exist and an empty list.
 */
#include "ScanFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"

namespace {

TEST(ScanFolder, IsTheFirstMediumsScanFolderThatExists)
{
    CTempFolder root("scanfolder");
    const auto medium = [&](const std::string& name) { return root.Path(name); };
    std::filesystem::create_directories(medium("camera") + "/DCIM/100CANON");
    std::filesystem::create_directories(medium("stick") + "/DCIM");
    // A file by the scan folder's name does not count, so "stick" is passed over.
    std::ofstream(medium("stick") + "/DCIM/100_SCAN") << "a file, not a folder";
    std::filesystem::create_directories(medium("card") + "/DCIM/100_SCAN");
    std::filesystem::create_directories(medium("second card") + "/DCIM/100_SCAN");

    // "card" and "second card" both qualify, and the earlier one in the list wins.
    EXPECT_EQ(FindScanFolder({medium("camera"), medium("stick"), medium("card"), medium("second card")}),
              medium("card") + "/DCIM/100_SCAN");
    EXPECT_EQ(FindScanFolder({medium("second card")}), medium("second card") + "/DCIM/100_SCAN");
    EXPECT_EQ(FindScanFolder({medium("camera"), medium("stick"), medium("gone")}), "");
    EXPECT_EQ(FindScanFolder({}), "");
}

}  // namespace
