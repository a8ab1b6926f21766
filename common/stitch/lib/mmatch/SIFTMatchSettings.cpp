#include "SIFTMatchSettings.h"

#include <cstdlib>

SIFTMatchSettings SIFTMatchSettings::FromParameters(const CParameter& given)
{
    CParameter params;
    params.Set("dumpDescriptors", false);
    params.Set("minImageDim", 1200);
    params.Set("skipLevels", 2);
    params.Set("nMatchesPerFeature", 5);
    params.Set("outlierDist", 0.5f);
    params.Set(given);

    SIFTMatchSettings settings;
    settings.dumpDescriptors = params.Getb("dumpDescriptors");
    settings.minImageDim = params.Geti("minImageDim");
    settings.skipLevels = params.Geti("skipLevels");
    settings.nMatchesPerFeature = params.Geti("nMatchesPerFeature");
    settings.outlierDist = params.Getf("outlierDist");
    settings.nOverlap = params.Geti("nOverlap");
    // Budgets of several gigabytes do not fit an int.
    settings.maxMemory = std::strtoll(params.Gets("maxMemory").c_str(), nullptr, 10);
    if (settings.dumpDescriptors)
        settings.resultsDir = params.Gets("resultsDir");
    return settings;
}
