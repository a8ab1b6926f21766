#include "TerminationHold.h"

#include <pthread.h>
#include <unistd.h>

#include "TerminationSignals.h"

namespace updater {
namespace {

void EndWithoutCore(int signal)
{
    ::_exit(SignalExitStatus(signal));
}

}  // namespace

TerminationHold::TerminationHold()
{
    struct sigaction quit {};
    quit.sa_handler = EndWithoutCore;
    sigemptyset(&quit.sa_mask);
    sigaction(SIGQUIT, &quit, &m_previousQuit);
    const sigset_t held = TerminationSignals();
    pthread_sigmask(SIG_BLOCK, &held, &m_previousMask);
}

TerminationHold::~TerminationHold()
{
    // A held Ctrl-\ acts here, while its handler is still in place.
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    sigaction(SIGQUIT, &m_previousQuit, nullptr);
}

}  // namespace updater
