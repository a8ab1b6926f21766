#include "InterruptWatcher.h"

#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

#include "TemporaryFiles.h"
#include "TerminationSignals.h"

namespace {

constexpr long kPollNanoseconds = 50 * 1000 * 1000;

}  // namespace

CInterruptWatcher::CInterruptWatcher(std::function<void()> cancel, int messageFd, const std::string& program)
    : CInterruptWatcher(std::move(cancel), messageFd, program, 2)
{
}

CInterruptWatcher::CInterruptWatcher(int messageFd, const std::string& program)
    : CInterruptWatcher([] {}, messageFd, program, 1)
{
}

CInterruptWatcher::CInterruptWatcher(std::function<void()> cancel, int messageFd, const std::string& program,
                                     int signalsToStop)
    : m_cancel(std::move(cancel)),
      m_messageFd(messageFd),
      m_stoppedMessage("\n" + program + ": stopped\n"),
      m_signalsToStop(signalsToStop)
{
    const sigset_t set = TerminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_thread = std::thread([this] { Watch(); });
}

CInterruptWatcher::~CInterruptWatcher()
{
    m_stop = true;
    m_thread.join();
    const sigset_t set = TerminationSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void CInterruptWatcher::Watch()
{
    const sigset_t set = TerminationSignals();
    const timespec poll = {0, kPollNanoseconds};
    while (!m_stop) {
        const int signal = sigtimedwait(&set, nullptr, &poll);
        if (signal > 0 && m_firstSignal == 0)
            m_firstSignal = signal;
        if (signal > 0 && ++m_signals >= m_signalsToStop) {
            // Half-written pictures and band files would pile up otherwise.
            RemoveTemporariesNow();
            (void)!::write(m_messageFd, m_stoppedMessage.data(), m_stoppedMessage.size());
            ::_exit(SignalExitStatus(m_firstSignal));
        }
        if (m_signals > 0)
            m_cancel();
    }
}
