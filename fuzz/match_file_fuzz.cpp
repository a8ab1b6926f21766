// The match file. A file the reader accepts must be one the matching stage could
// have written: its point indices, tracks and groups fit its images, so the stages
// after matching can use it.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzInputFile.h"
#include "MultiImageMatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    CMultiImageMatch match;
    in >> match;
    if (in.fail())
        return 0;
    match.nInterestPointsTotal();
    match.nMatchesTotal();
    MatchCoords coords;
    match.GetMatchCoords(coords);

    std::stringstream file;
    file << match;
    CMultiImageMatch again;
    file >> again;
    FUZZ_CHECK(!file.fail() && again.m_nImages == match.m_nImages);
    return 0;
}
