/*
 * Keeps one cancel-flag pointer per thread; each watch saves the pointer it replaces and puts it
 * back when destroyed, so watches nest.
 */
#include "EngineCancel.h"

namespace {
thread_local const std::atomic<bool>* t_cancelFlag = nullptr;
}

CEngineCancelWatch::CEngineCancelWatch(const std::atomic<bool>& flag) : m_previous(t_cancelFlag)
{
    t_cancelFlag = &flag;
}

// Restores the replaced flag, null for the outermost watch.
CEngineCancelWatch::~CEngineCancelWatch() { t_cancelFlag = m_previous; }

const std::atomic<bool>* EngineCancelFlag() { return t_cancelFlag; }

bool EngineCancelRequested()
{
    return t_cancelFlag != nullptr && t_cancelFlag->load(std::memory_order_relaxed);
}

void ThrowIfEngineCanceled()
{
    if (EngineCancelRequested())
        throw CEngineCanceled();
}
