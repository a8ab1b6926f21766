#include "MessageBox.h"

#include "WideText.h"

#include <cstdio>
#include <mutex>

namespace win32 {
namespace {

std::mutex g_presenterMutex;
MessageBoxPresenter g_presenter;

int PresentOnStandardError(const MessageBoxRequest& request)
{
    const std::string line = WideToUtf8(request.caption) + ": " + WideToUtf8(request.text) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return (request.type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

}  // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
    std::lock_guard<std::mutex> lock(g_presenterMutex);
    std::swap(g_presenter, presenter);
    return presenter;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    MessageBoxRequest request;
    request.owner = owner;
    request.text = text ? text : L"";
    request.caption = caption ? caption : L"Error";
    request.type = type;
    MessageBoxPresenter presenter;
    {
        std::lock_guard<std::mutex> lock(g_presenterMutex);
        presenter = g_presenter;
    }
    return presenter ? presenter(request) : PresentOnStandardError(request);
}

}  // namespace win32
