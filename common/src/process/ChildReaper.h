#pragma once
// Children started to run on their own (a viewer, an installer) are reaped once they
// end, so that none stays a zombie while the program runs.

#include <sys/types.h>

// Waits for the child on a thread of its own. Where no thread can be started (a limit
// on processes), the child is reaped by a later call once it has ended, or by the
// system when this process ends.
void ReapWhenEnded(pid_t child);
