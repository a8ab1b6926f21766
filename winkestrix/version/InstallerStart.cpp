#include "InstallerStart.h"

#include "CommandLineText.h"
#include "ProcessInfo.h"
#include "ShellExecute.h"

namespace winkestrix {
namespace {

std::wstring CutAtLastSeparator(const std::wstring& path)
{
    const std::size_t separator = path.find_last_of(L"/\\");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

}  // namespace

std::wstring InstallFolder()
{
    const std::wstring folder = CutAtLastSeparator(CutAtLastSeparator(win32::ModuleFileName()));
    return folder.empty() ? L"/" : folder;
}

bool StartInstaller(const std::wstring& installerPath)
{
    // Quoted by the command-line rules only when the folder holds a blank, so that the
    // installer always gets it as one argument.
    const std::wstring parameters = win32::QuoteCommandLineArgument(L"/D=" + InstallFolder());
    const win32::HINSTANCE result = win32::ShellExecuteW(nullptr, L"open", installerPath.c_str(), parameters.c_str(),
                                                         nullptr, win32::SW_SHOWNORMAL);
    return reinterpret_cast<std::intptr_t>(result) > 32;
}

}  // namespace winkestrix
