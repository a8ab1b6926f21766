#pragma once
// What the browser handlers write: the load-error page, the console record, the path a
// download is saved to; the program's own page and the test of whether a frame shows it.

#include <string>

namespace winkestrix {

// The page shown for a failed load; the address and the error text are escaped.
std::string LoadErrorPage(const std::string& failedUrl, const std::string& errorText, int errorCode);
// One console message as it is appended to console.log.
std::string ConsoleRecord(const std::string& message, const std::string& source, int line);
// The documents folder (made when missing) and the last component of the suggested
// name ("download" for an empty one, "." or ".."); empty when there is no documents
// folder. A name that is taken there gets " (1)", " (2)"... before its extension: a
// download never replaces a file.
std::string DownloadPathFor(const std::string& suggestedName);
// The address a frame shows for the start address (a plain path as its file address),
// without query and fragment, so the two compare.
std::string PageAddress(const std::string& address);
// Whether a frame at the address shows the page that starts at the start address.
bool ShowsPage(const std::string& address, const std::string& startAddress);
// The main browser's start address: the "url" switch, else the page in the resource folder.
std::string ProgramStartAddress();

}  // namespace winkestrix
