#pragma once
// The run's temporary files and folders, recorded as they are created, so that a
// forced exit (a second Ctrl-C) can remove them on its way out. The removal takes no
// lock and allocates nothing: it may run in a signal handler or beside a thread that
// is still creating files.

#include <string>

#include <fcntl.h>

// Records `path` before the file or folder is created; a handle for Forget, or -1
// when no slot is free (the file is then only removed the ordinary way). A path
// relative to the folder descriptor `base`, which stays open until Forget, is removed
// through it, wherever that folder has been moved meanwhile.
int RecordTemporary(const std::string& path, bool folder = false, int base = AT_FDCWD);

// After creating what was recorded: false when a forced exit has begun meanwhile, in
// which case the caller's new file has been removed already and it should stop.
bool TemporaryCreated(int handle);

// Once the file is gone or has become a result of its own (renamed into place).
void ForgetTemporary(int handle);

// Removes every recorded file, then every recorded folder; from then on the files
// still being created are removed by their creators (TemporaryCreated).
void RemoveTemporariesNow();
