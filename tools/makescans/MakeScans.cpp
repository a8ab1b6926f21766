// makescans: writes a set of sample scans with their true placements.

#include <cstdio>
#include <exception>
#include <string>

#include "MakeScansArguments.h"
#include "ScanSet.h"
#include "StartupGuards.h"

// Exit status is 64 when the arguments fail to parse, after the message and usage go to stderr. It
// is 0 after help or a finished set, and 1 when building the set throws.
int main(int argc, char** argv)
{
    ApplyStartupGuards();
    scangen::MakeScansRequest request;
    std::string error;
    if (!scangen::ParseMakeScansArguments(argc, argv, request, error)) {
        std::fprintf(stderr, "makescans: %s\n%s", error.c_str(), scangen::MakeScansUsage());
        return 64;
    }
    if (request.help) {
        std::fputs(scangen::MakeScansUsage(), stdout);
        return 0;
    }
    try {
        const scangen::ScanSet set = scangen::MakeScanSet(request.folder, request.options);
        for (const std::string& path : set.PiecePaths())
            std::printf("%s\n", path.c_str());
        for (const std::string& path : set.UnrelatedPaths())
            std::printf("%s\n", path.c_str());
        // After every piece path and unrelated path, the last two lines printed are the picture's
        // path and the placement file's path. A caller can read them from the end of the output.
        std::printf("%s\n%s\n", set.PathOf(set.sourceFile).c_str(), set.PathOf(scangen::kPlacementFileName).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "makescans: %s\n", e.what());
        return 1;
    }
    return 0;
}
