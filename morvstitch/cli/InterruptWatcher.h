#pragma once
// Turns Ctrl-C (SIGINT) and SIGTERM into a cancel of the running stitch. The first
// signal cancels through the driver, which stops at its next check; a second one
// ends the process at once with status 130.

#include <atomic>
#include <thread>

class MorvStitch;

class CInterruptWatcher {
public:
    // Blocks the two signals in the calling thread (and so in every thread started
    // after it) and watches for them on a thread of its own. The forced exit is told
    // on messageFd.
    CInterruptWatcher(MorvStitch& driver, int messageFd);
    // Stops watching and unblocks the signals.
    ~CInterruptWatcher();
    CInterruptWatcher(const CInterruptWatcher&) = delete;
    CInterruptWatcher& operator=(const CInterruptWatcher&) = delete;

    bool Interrupted() const { return m_signals.load() > 0; }

private:
    void Watch();

    MorvStitch& m_driver;
    int m_messageFd;
    std::atomic<int> m_signals{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
