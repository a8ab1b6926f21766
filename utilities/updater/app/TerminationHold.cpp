#include "TerminationHold.h"

#include <pthread.h>

#include <initializer_list>

namespace updater {

TerminationHold::TerminationHold()
{
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &m_previous);
}

TerminationHold::~TerminationHold() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

}  // namespace updater
