#include "InterruptWatcher.h"

#include <csignal>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

#include <system_error>
#include <vector>

#include "TemporaryFiles.h"
#include "TerminationSignals.h"

namespace {

constexpr long kPollNanoseconds = 50 * 1000 * 1000;

// The signals besides the watched ones that end a process at once by default (the
// crash signals aside). A file that has a temporary name, where its folder takes no
// unnamed file, would outlive the process.
std::vector<int> OtherEndingSignals()
{
    std::vector<int> signals{SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGPIPE, SIGXFSZ};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        signals.push_back(signal);
    return signals;
}

void RemoveTemporariesAndEnd(int signal)
{
    RemoveTemporariesNow();
    ::signal(signal, SIG_DFL);
    ::raise(signal);  // taken as the handler returns: the process ends as by the signal
}

// A watched signal where no thread watches: the process ends at once, with the status
// the watcher would have given it (and no core for SIGQUIT).
void RemoveTemporariesAndExit(int signal)
{
    RemoveTemporariesNow();
    ::_exit(SignalExitStatus(signal));
}

std::vector<int> WatchedSignals()
{
    const sigset_t set = TerminationSignals();
    std::vector<int> signals;
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&set, signal) == 1)
            signals.push_back(signal);
    return signals;
}

// Only where the default stands: an ignored signal stays ignored.
std::vector<int> TidyOn(const std::vector<int>& signals, void (*handler)(int))
{
    std::vector<int> installed;
    for (const int signal : signals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction tidy {};
        tidy.sa_handler = handler;
        sigemptyset(&tidy.sa_mask);
        if (::sigaction(signal, &tidy, nullptr) == 0)
            installed.push_back(signal);
    }
    return installed;
}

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
    m_tidying = TidyOn(OtherEndingSignals(), RemoveTemporariesAndEnd);
    try {
        m_thread = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {
        // No thread to spare (a limit on processes): the work goes on unwatched, and a
        // watched signal ends the process at once as any other, its temporaries removed.
        const std::vector<int> watched = TidyOn(WatchedSignals(), RemoveTemporariesAndExit);
        m_tidying.insert(m_tidying.end(), watched.begin(), watched.end());
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

CInterruptWatcher::~CInterruptWatcher()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (const int signal : m_tidying)
        ::signal(signal, SIG_DFL);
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
