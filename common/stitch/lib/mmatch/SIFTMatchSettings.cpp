/*
 * Builds the matching settings from a new parameter store that holds the defaults with the
 * caller's parameters laid over them; each number is read through a range check and cast to its
 * field's type.
 */
#include "SIFTMatchSettings.h"

#include <cstdint>

SIFTMatchSettings SIFTMatchSettings::FromParameters(const CParameter& given)
{
    CParameter params;
    params.Set("dumpDescriptors", false);
    params.Set("minImageDim", 1200);
    params.Set("skipLevels", 2);
    params.Set("nMatchesPerFeature", 5);
    params.Set("outlierDist", 0.5f);
    // Comes after the defaults, so any name the caller gives replaces its default.
    params.Set(given);

    SIFTMatchSettings settings;
    settings.dumpDescriptors = params.Getb("dumpDescriptors");
    // Larger levels cost gigabytes and minutes for no better match.
    settings.minImageDim = static_cast<int>(params.GetInRange("minImageDim", 16, 8000));
    settings.skipLevels = static_cast<int>(params.GetInRange("skipLevels", 0, 8));
    settings.nMatchesPerFeature = static_cast<int>(params.GetInRange("nMatchesPerFeature", 1, 100));
    settings.outlierDist = static_cast<float>(params.GetInRange("outlierDist", 0, 1));
    settings.nOverlap = static_cast<int>(params.GetInRange("nOverlap", 1, 100));
    // Budgets of several gigabytes do not fit an int.
    settings.maxMemory = static_cast<std::int64_t>(params.GetInRange("maxMemory", 0, 1e15));
    // Otherwise resultsDir stays empty, and a caller without that name is never asked for it.
    if (settings.dumpDescriptors)
        settings.resultsDir = params.Gets("resultsDir");
    return settings;
}
