#pragma once
// The running program's version, version numbers for comparing two versions, and
// the version texts the page gets.

#include <string>

class ProcessPipe;

namespace winkestrix {

// "a.b", then ".c" when c is not 0, then ".d" when d is not 0, from the file version
// of the program's version resource. False, with the text unchanged, when there is none.
bool GetProgramVersion(std::string& text);

// The first four dot-separated pieces written to the widths 2, 2, 3 and 3 (zero-filled,
// never cut), read as a base-10 number clamped to 32 bits.
int VersionNumber(const std::string& text);
// Compares the two numbers as unsigned.
bool IsNewerVersion(const std::string& latest, const std::string& current);

// Sets latest from the backend's "latest_version" when it answers "ok" with a
// "version", and says so; otherwise (a null channel included) leaves it: the check
// could not be made.
bool QueryLatestVersion(ProcessPipe* channel, std::string& latest);

// The version reply, each version JSON-escaped; the second form names the newer one.
std::string VersionReply(const std::string& current);
std::string VersionReply(const std::string& current, const std::string& latest);
// A check that could not be made: the form of the first, with the status "error" that
// the page knows from the other failed replies.
std::string FailedVersionReply(const std::string& current);

}  // namespace winkestrix
