#pragma once
// Every log of the programs (console.log, debug.log, the engine's log) is written
// through here: a line, or a record of lines, goes out whole in one write(), so that
// threads of one process and processes sharing the file never split it.

#include <string>

// Writes `text` with one write() on `fd`. A short write (the disk filling up, a
// pipe's buffer) is followed by the rest, so the line still ends; false when a write
// fails.
bool WriteWhole(int fd, const std::string& text);

// Appends `text` to the file at `path`, created when missing, opened O_APPEND so that
// every write lands at the file's end whatever other processes appended meanwhile.
// False when it cannot be opened or written.
bool AppendWhole(const std::string& path, const std::string& text);
