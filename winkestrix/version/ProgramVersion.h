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
// "version"; otherwise (a null channel included) leaves it.
void QueryLatestVersion(ProcessPipe* channel, std::string& latest);

// The version reply, each version JSON-escaped; the second form names the newer one.
std::string VersionReply(const std::string& current);
std::string VersionReply(const std::string& current, const std::string& latest);

}  // namespace winkestrix
