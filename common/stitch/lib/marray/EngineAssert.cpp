#include "EngineAssert.h"

#include <cstdio>
#include <cstdlib>

void EngineAssertFailed(const char* module, int line, const char* condition)
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, module, line);
    std::fflush(stderr);
    std::abort();
}
