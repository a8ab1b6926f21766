#include "InterruptWatcher.h"

#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

#include "TemporaryFiles.h"

namespace {

constexpr long kPollNanoseconds = 50 * 1000 * 1000;
constexpr int kForcedExitStatus = 130;  // as a shell reports death by SIGINT

sigset_t WatchedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

CInterruptWatcher::CInterruptWatcher(std::function<void()> cancel, int messageFd, const std::string& program)
    : m_cancel(std::move(cancel)), m_messageFd(messageFd), m_stoppedMessage("\n" + program + ": stopped\n")
{
    const sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_thread = std::thread([this] { Watch(); });
}

CInterruptWatcher::~CInterruptWatcher()
{
    m_stop = true;
    m_thread.join();
    const sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void CInterruptWatcher::Watch()
{
    const sigset_t set = WatchedSignals();
    const timespec poll = {0, kPollNanoseconds};
    while (!m_stop) {
        if (sigtimedwait(&set, nullptr, &poll) > 0 && ++m_signals >= 2) {
            // Half-written pictures and band files would pile up otherwise.
            RemoveTemporariesNow();
            (void)!::write(m_messageFd, m_stoppedMessage.data(), m_stoppedMessage.size());
            ::_exit(kForcedExitStatus);
        }
        if (m_signals > 0)
            m_cancel();
    }
}
