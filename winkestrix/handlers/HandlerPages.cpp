#include "HandlerPages.h"

#include "PlatformNames.h"
#include "ProgramState.h"

#include <sys/stat.h>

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

std::string LastComponent(const std::string& name)
{
    const std::size_t separator = name.find_last_of("/\\");
    const std::string last = separator == std::string::npos ? name : name.substr(separator + 1);
    return last.empty() || last == "." || last == ".." ? "download" : last;
}

bool Taken(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// "name (k).ext" for the first k whose name is free; the name itself when it is.
std::string FreeName(const std::string& folder, const std::string& name)
{
    if (!Taken(folder + "/" + name))
        return name;
    const std::size_t dot = name.find_last_of('.');
    const std::size_t split = dot == std::string::npos || dot == 0 ? name.size() : dot;
    const std::string stem = name.substr(0, split), extension = name.substr(split);
    for (int k = 1;; ++k) {
        const std::string candidate = stem + " (" + std::to_string(k) + ")" + extension;
        if (!Taken(folder + "/" + candidate))
            return candidate;
    }
}

}  // namespace

std::string LoadErrorPage(const std::string& failedUrl, const std::string& errorText, int errorCode)
{
    return "<html><body><h2>Failed to load URL " + EscapeHtml(failedUrl) + " with error " + EscapeHtml(errorText) +
           " (" + std::to_string(errorCode) + ").</h2></body></html>";
}

std::string ConsoleRecord(const std::string& message, const std::string& source, int line)
{
    return "Message: " + message + "\r\nSource: " + source + "\r\nLine: " + std::to_string(line) +
           "\r\n-----------------------\r\n";
}

std::string DownloadPathFor(const std::string& suggestedName)
{
    LPWSTR documents = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &documents) != S_OK)
        return std::string();
    const std::string folder = WideToUtf8(documents);
    CoTaskMemFree(documents);
    return folder + "/" + FreeName(folder, LastComponent(suggestedName));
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
