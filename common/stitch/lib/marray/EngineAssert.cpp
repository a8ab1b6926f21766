/*
 * Reports a failed ENGINE_ASSERT through the engine log with its condition, module and line, then
 * aborts the process.
 */
#include "EngineAssert.h"

#include "EngineLog.h"

#include <cstdio>
#include <cstdlib>

void EngineAssertFailed(const char* module, int line, const char* condition)
{
    EngineLogf("Assertion failed: %s, file %s, line %d\n", condition, module, line);
    std::abort();
}
