#pragma once
// The signals that ask a program to end: Ctrl-C (SIGINT), SIGTERM, a hang-up (SIGHUP: the
// terminal closed, the user logged out) and Ctrl-\ (SIGQUIT). A program that tidies up or
// finishes its work before it ends does so for each of them alike, and then ends with
// the status a shell reports for death by the signal; no core is left for SIGQUIT.

#include <spawn.h>

#include <csignal>
#include <initializer_list>

#include "WriteFailureSignals.h"

inline sigset_t TerminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&set, signal);
    return set;
}

constexpr int SignalExitStatus(int signal)
{
    return 128 + signal;
}

// A program started while they are blocked would inherit the block, and outlive a
// hang-up or SIGTERM; one that is no part of ours (a viewer, an installer) starts with
// nothing blocked, as if started by hand (and with what we ignore at its default).
inline void StartWithNoSignalBlocked(posix_spawnattr_t& attributes)
{
    StartWithWriteSignalsAtDefault(attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = 0;
    posix_spawnattr_getflags(&attributes, &flags);
    posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK));
}
