#pragma once
// The checks a terminal program makes on a scan named on its command line, before
// minutes of work end in the engine's failure to read it.

#include <string>

// "<path>: no such file", "<path>: not a file" or "<path>: cannot be read"; empty
// when the path names a readable file. Its type is each program's own question.
std::string ScanFileProblem(const std::string& path);
