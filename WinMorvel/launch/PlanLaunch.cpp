/*
 * Decides the launch without touching the system. Paths come from the launcher's own path,
 * existence checks go through the given attributes view, and texts come through the string loader.
 * PlanLaunch checks the program first, then its resource folder, and turns the first one missing
 * into a message. Any string that fails to load replaces the plan with a fixed English text and
 * kExitNoString. PlanStartFailure keeps the caption and reports the error number and the program.
 */
#include "PlanLaunch.h"

#include "FileAttributes.h"

namespace winmorvel {
namespace {

const wchar_t* const kNoStringText = L"Could not load localized message.";

LaunchPlan NoString()
{
    return {L"", std::nullopt, kNoStringText, kExitNoString};
}

std::wstring FolderOf(const std::wstring& file)
{
    // Only '/' separates folders; a bare file name gives "." and a file at the root gives "/".
    const size_t slash = file.rfind(L'/');
    if (slash == std::wstring::npos)
        return L".";
    return slash == 0 ? L"/" : file.substr(0, slash);
}

std::wstring Joined(const std::wstring& folder, const wchar_t* name)
{
    // Here folder is never empty, since FolderOf returns at least "." or "/".
    return folder.back() == L'/' ? folder + name : folder + L"/" + name;
}

}  // namespace

std::wstring FillIn(const std::wstring& format, const std::vector<std::wstring>& values)
{
    std::wstring text;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const wchar_t c = format[i];
        // A '\0' stands in past the end, so a trailing '%' is copied as it is.
        const wchar_t kind = i + 1 < format.size() ? format[i + 1] : L'\0';
        if (c == L'%' && kind == L'%') {
            text += L'%';
            ++i;
        } else if (c == L'%' && (kind == L's' || kind == L'd') && next < values.size()) {
            text += values[next++];
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}

LaunchPlan PlanLaunch(const std::wstring& ownPath, const std::vector<std::wstring>& arguments,
                      const AttributesView& attributes, const StringLoader& strings)
{
    std::wstring folder = FolderOf(ownPath);
    // Installed, the launcher sits above the main program's folder; any argument, even
    // an empty one, asks for the main program beside it.
    if (arguments.empty())
        folder = Joined(folder, L"WinKestrix");
    const std::wstring program = Joined(folder, L"winkestrix.exe");

    std::optional<std::wstring> message;
    if (attributes(program) == win32::INVALID_FILE_ATTRIBUTES) {
        const auto format = strings(IDS_NO_PROGRAM);
        if (!format)
            return NoString();
        message = FillIn(*format, {program});
    } else {
        const std::wstring resources = Joined(folder, L"resource");
        const win32::DWORD found = attributes(resources);
        // A resource path that exists but is not a folder counts as missing.
        if (found == win32::INVALID_FILE_ATTRIBUTES || !(found & win32::FILE_ATTRIBUTE_DIRECTORY)) {
            const auto format = strings(IDS_NO_RESOURCES);
            if (!format)
                return NoString();
            message = FillIn(*format, {resources});
        }
    }
    // The caption is loaded even for a plan that starts, so PlanStartFailure can reuse it.
    const auto caption = strings(IDS_ERROR_CAPTION);
    if (!caption)
        return NoString();
    if (message)
        return {L"", caption, *message, kExitMissing};
    return {program, caption, L"", kExitStarted};
}

LaunchPlan PlanStartFailure(const LaunchPlan& plan, int error, const StringLoader& strings)
{
    const auto format = strings(IDS_START_FAILED);
    if (!format)
        return NoString();
    return {L"", plan.caption, FillIn(*format, {std::to_wstring(error), plan.program}), kExitStartFailed};
}

}  // namespace winmorvel
