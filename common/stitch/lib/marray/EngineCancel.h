#pragma once
// Loops deep in the engine that can run for seconds without a status record at hand
// (a scan's decode) ask here whether the run was canceled. The run points the thread
// it runs on at its cancel flag for as long as it lasts.

#include <atomic>
#include <stdexcept>

// Thrown by such a loop when it sees the cancel; the run that installed the flag
// catches it and ends as canceled.
class CEngineCanceled : public std::runtime_error {
public:
    CEngineCanceled() : std::runtime_error("canceled") {}
};

// Installs `flag` as the calling thread's cancel flag while it lives.
class CEngineCancelWatch {
public:
    explicit CEngineCancelWatch(const std::atomic<bool>& flag);
    ~CEngineCancelWatch();
    CEngineCancelWatch(const CEngineCancelWatch&) = delete;
    CEngineCancelWatch& operator=(const CEngineCancelWatch&) = delete;

private:
    const std::atomic<bool>* m_previous;
};

// The calling thread's flag; null without a watch. Workers of a run install it too.
const std::atomic<bool>* EngineCancelFlag();

// False on a thread without a watch.
bool EngineCancelRequested();

// Throws CEngineCanceled when EngineCancelRequested().
void ThrowIfEngineCanceled();
