// What a request with many scans costs before any of them is read.

#include "MorvStitch.h"

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "EngineError.h"
#include "TempFolder.h"

namespace {

// Bytes asked for by one request for `count` scans that do not exist.
long long BytesForMissingScans(const CTempFolder& folder, int count)
{
    MorvStitch driver;
    for (int i = 0; i < count; ++i)
        driver.AddImage(folder.Path("missing_" + std::to_string(i) + ".jpg"));
    std::string error, warning;
    const long long before = g_allocatedBytes.load();
    EXPECT_THROW(driver.ManageStitching(error, warning), CEngineError);
    return g_allocatedBytes.load() - before;
}

// The request's memory grows with the number of scans, not with its square: ten
// times the scans may take at most about ten times the bytes.
TEST(MorvStitchMemory, MissingScansCostMemoryInProportionToTheirNumber)
{
    CTempFolder folder;
    const long long few = BytesForMissingScans(folder, 200);
    const long long many = BytesForMissingScans(folder, 2000);
    EXPECT_LT(many, 20 * few) << few << " bytes for 200 scans, " << many << " for 2000";
    EXPECT_LT(many, 16LL << 20) << "far below what one real stitch takes";
}

}  // namespace
