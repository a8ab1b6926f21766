/*
 * Fills the exp and atan tables on the first GetSiftTables call; the function-local static makes
 * that initialisation happen once, even when threads race.
 */
#include "SiftTables.h"

#include <cmath>

namespace {
SiftTables MakeTables()
{
    SiftTables tables{};
    for (int i = 0; i < 1000; ++i)
        tables.ExpLookupTable[i] = static_cast<float>(std::exp(-(i + 0.5) / 100.0));
    for (int i = 0; i < 101; ++i)
        tables.AtanLookupTable[i] = static_cast<float>(std::atan2((i + 0.5) / 100.0, 1.0));
    return tables;
}
}  // namespace

const SiftTables& GetSiftTables()
{
    static const SiftTables tables = MakeTables();
    return tables;
}
