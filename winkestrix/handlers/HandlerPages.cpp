#include "HandlerPages.h"

#include "PlatformNames.h"
#include "ProgramState.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace winkestrix {
namespace {

std::string EscapeHtml(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Numbers tried for a taken name before the download gives up.
constexpr int kLastNumber = 9999;

std::string LastComponent(const std::string& name)
{
    const std::size_t separator = name.find_last_of("/\\");
    const std::string last = separator == std::string::npos ? name : name.substr(separator + 1);
    return last.empty() || last == "." || last == ".." ? "download" : last;
}

// A name is taken by making it, never by looking first: another window saving under
// the same name at the same moment gets the next. False with errno when it is not
// this download's.
bool Claim(const std::string& path, DownloadTarget& target)
{
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0)
        return false;
    struct stat made {};
    ::fstat(file, &made);
    ::close(file);
    target.path = path;
    target.device = made.st_dev;
    target.inode = made.st_ino;
    return true;
}

// At most `bytes` of the text's first bytes, not ending inside a UTF-8 character.
std::string Utf8Prefix(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return text.substr(0, bytes);
}

// stem + number + extension within the longest file name, the stem cut where it must
// be; an extension that leaves no room for a stem counts as part of it.
std::string FittedName(std::string stem, std::string extension, const std::string& number, bool& shortened)
{
    if (number.size() + extension.size() >= kLongestFileName) {
        stem += extension;
        extension.clear();
    }
    const std::string cut = Utf8Prefix(stem, kLongestFileName - number.size() - extension.size());
    shortened = cut.size() < stem.size();
    return cut + number + extension;
}

// The name itself when it can be made, else "name (k).ext" for the first k whose
// name can; no path when none can.
void ClaimFreeName(const std::string& folder, const std::string& name, DownloadTarget& target)
{
    const std::size_t dot = name.find_last_of('.');
    const std::size_t split = dot == std::string::npos || dot == 0 ? name.size() : dot;
    const std::string stem = name.substr(0, split), extension = name.substr(split);
    for (int k = 0; k <= kLastNumber; ++k) {
        const std::string number = k == 0 ? "" : " (" + std::to_string(k) + ")";
        const std::string candidate = FittedName(stem, extension, number, target.shortened);
        if (Claim(folder + "/" + candidate, target))
            return;
        if (errno != EEXIST)
            break;
    }
    target = {};
}

}  // namespace

std::string LoadErrorPage(const std::string& failedUrl, const std::string& errorText, int errorCode)
{
    return "<html><body><h2>Failed to load URL " + EscapeHtml(failedUrl) + " with error " + EscapeHtml(errorText) +
           " (" + std::to_string(errorCode) + ").</h2></body></html>";
}

std::string ConsoleRecord(const std::string& message, const std::string& source, int line)
{
    // Made in one piece: a long message is copied once.
    const std::string tail = "\r\nLine: " + std::to_string(line) + "\r\n-----------------------\r\n";
    std::string record;
    record.reserve(9 + message.size() + 10 + source.size() + tail.size());
    record += "Message: ";
    record += message;
    record += "\r\nSource: ";
    record += source;
    record += tail;
    return record;
}

std::string ShownDownloadName(const std::string& suggestedName)
{
    // The file system and the message box take a name up to its first NUL.
    std::string shown = suggestedName;
    std::replace(shown.begin(), shown.end(), '\0', '_');
    return shown;
}

DownloadTarget DownloadTargetFor(const std::string& suggestedName)
{
    LPWSTR documents = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &documents) != S_OK)
        return {};
    const std::string folder = WideToUtf8(documents);
    CoTaskMemFree(documents);
    DownloadTarget target;
    ClaimFreeName(folder, LastComponent(ShownDownloadName(suggestedName)), target);
    return target;
}

void ReleaseDownloadTarget(const DownloadTarget& target)
{
    struct stat now {};
    if (!target.path.empty() && ::lstat(target.path.c_str(), &now) == 0 && now.st_dev == target.device &&
        now.st_ino == target.inode && now.st_size == 0)
        ::unlink(target.path.c_str());
}

std::string PageAddress(const std::string& address)
{
    const std::string loaded = CefAddressForPath(address);
    return loaded.substr(0, loaded.find_first_of("?#"));
}

bool ShowsPage(const std::string& address, const std::string& startAddress)
{
    return PageAddress(address) == PageAddress(startAddress);
}

std::string ProgramStartAddress()
{
    CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
    if (global->HasSwitch("url"))
        return global->GetSwitchValue("url").ToString();
    return ProgramFolder() + "/resource/html/index.html";
}

}  // namespace winkestrix
