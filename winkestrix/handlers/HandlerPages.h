#pragma once
// What the browser handlers write: the load-error page, the console record, the path a
// download is saved to; the program's own page and the test of whether a frame shows it.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace winkestrix {

// The page shown for a failed load; the address and the error text are escaped.
std::string LoadErrorPage(const std::string& failedUrl, const std::string& errorText, int errorCode);
// One console message as it is appended to console.log.
std::string ConsoleRecord(const std::string& message, const std::string& source, int line);
// The most bytes a file name takes.
constexpr std::size_t kLongestFileName = 255;

struct DownloadTarget {
    std::string path;        // empty when there is none
    bool shortened = false;  // the name was cut to fit kLongestFileName
    dev_t device = 0;        // the empty file made to hold the name
    ino_t inode = 0;
};
// Takes a name in the documents folder (made when missing) for a download: the last
// component of the suggested name ("download" for an empty one, "." or ".."), each
// NUL byte in it as "_", made there as an empty file that the download replaces; no
// path when there is no documents folder. A name that is taken there, or is made
// meanwhile by another window, gets " (1)", " (2)"... before its extension: a download
// never replaces a file. A name longer than a file name may be is cut before its
// extension, on a character's boundary.
DownloadTarget DownloadTargetFor(const std::string& suggestedName);
// Removes the file that held the name when it is still that empty file: the download
// failed, or went elsewhere.
void ReleaseDownloadTarget(const DownloadTarget& target);
// The suggested name as a person is shown it: each NUL byte as "_".
std::string ShownDownloadName(const std::string& suggestedName);
// The address a frame shows for the start address (a plain path as its file address),
// without query and fragment, so the two compare.
std::string PageAddress(const std::string& address);
// Whether a frame at the address shows the page that starts at the start address.
bool ShowsPage(const std::string& address, const std::string& startAddress);
// The main browser's start address: the "url" switch, else the page in the resource folder.
std::string ProgramStartAddress();

}  // namespace winkestrix
