#pragma once
// Look-up tables for the weights exp(-x) and the arctangents the detector needs per
// sample. Filled once, read-only afterwards, so runs may share them.

struct SiftTables {
    float ExpLookupTable[1000];   // entry i: exp(-(i + 0.5) / 100)
    float AtanLookupTable[101];   // entry i: atan2((i + 0.5) / 100, 1)

    // atan(t) for 0 <= t <= 1.
    float Atan(float t) const { return AtanLookupTable[static_cast<int>(100.0f * t)]; }
};

const SiftTables& GetSiftTables();
