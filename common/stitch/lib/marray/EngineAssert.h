#pragma once
// Assertions on the engine's invariants. Always compiled in: a broken invariant
// names its source module, line and condition on standard error and ends the process.

[[noreturn]] void EngineAssertFailed(const char* module, int line, const char* condition);

#define ENGINE_ASSERT(module, condition) \
    ((condition) ? static_cast<void>(0) : EngineAssertFailed(module, __LINE__, #condition))
