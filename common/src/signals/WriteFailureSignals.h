#pragma once
// SIGPIPE (the reader of an output went away) and SIGXFSZ (a file grew past the
// process's file-size limit) end a process by default, in the middle of a write. A
// program that writes pictures takes them as the write's failure instead (EPIPE,
// EFBIG): it tells why, tidies up and ends as after any other failed write, and a
// progress line nobody reads is dropped. What it starts gets them at their default.

#include <spawn.h>

#include <csignal>
#include <initializer_list>

inline sigset_t WriteFailureSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGPIPE, SIGXFSZ})
        sigaddset(&set, signal);
    return set;
}

// Before any thread starts.
inline void TakeWriteFailuresAsErrors()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

// An ignored signal stays ignored across exec: a child would inherit ours.
inline void StartWithWriteSignalsAtDefault(posix_spawnattr_t& attributes)
{
    const sigset_t set = WriteFailureSignals();
    posix_spawnattr_setsigdefault(&attributes, &set);
    short flags = 0;
    posix_spawnattr_getflags(&attributes, &flags);
    posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF));
}
