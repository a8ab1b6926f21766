#pragma once
// Turns Ctrl-C, SIGTERM, a hang-up and Ctrl-\ (TerminationSignals.h) into a cancel of
// what a terminal program runs. After the first signal the cancel is called on every
// poll (so a cancel that came before the work could take it is not lost); a second
// signal removes the run's temporary files (TemporaryFiles.h) and ends the process at
// once, with the status a shell reports for death by the first signal (129 for SIGHUP,
// 130 for SIGINT, 131 for SIGQUIT, 143 for SIGTERM). A program with nothing to cancel is
// ended so by the first signal. Every other signal that ends a process by default
// (SIGUSR1, SIGALRM, a SIGPIPE not ignored...) still does, after the same removal.

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class CInterruptWatcher {
public:
    // Blocks the signals in the calling thread (and so in every thread started
    // after it) and watches for them on a thread of its own, where `cancel` runs. The
    // forced exit is told on messageFd as "<program>: stopped". Where no thread can be
    // started (a limit on processes), nothing is cancelled: the first signal removes the
    // temporary files and ends the process with the same status, untold.
    CInterruptWatcher(std::function<void()> cancel, int messageFd, const std::string& program);
    // Nothing to cancel: the first signal ends the process.
    CInterruptWatcher(int messageFd, const std::string& program);
    // Stops watching and unblocks the signals.
    ~CInterruptWatcher();
    CInterruptWatcher(const CInterruptWatcher&) = delete;
    CInterruptWatcher& operator=(const CInterruptWatcher&) = delete;

    bool Interrupted() const { return m_signals.load() > 0; }

private:
    CInterruptWatcher(std::function<void()> cancel, int messageFd, const std::string& program, int signalsToStop);
    void Watch();

    std::function<void()> m_cancel;
    int m_messageFd;
    std::string m_stoppedMessage;
    const int m_signalsToStop;
    int m_firstSignal = 0;  // of the watching thread only
    std::atomic<int> m_signals{0};
    std::atomic<bool> m_stop{false};
    std::vector<int> m_tidying;  // the other ending signals given the removal
    std::thread m_thread;
};
