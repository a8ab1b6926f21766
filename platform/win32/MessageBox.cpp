/*
 * Routes MessageBoxW to the installed presenter, or to a one-line report on standard error when
 * none is set. The presenter sits in a Guarded slot, so any thread may swap it while another
 * thread shows a box.
 */
#include "MessageBox.h"

#include "Guarded.h"
#include "WideText.h"

#include <cstdio>
#include <mutex>

namespace win32 {
namespace {

Guarded<MessageBoxPresenter> g_presenter;

int PresentOnStandardError(const MessageBoxRequest& request)
{
    const std::string line = WideToUtf8(request.caption) + ": " + WideToUtf8(request.text) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // The low four bits pick the button set. A Yes/No box answers Yes, and every other kind,
    // including OK/Cancel, answers OK.
    return (request.type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

}  // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
    return g_presenter.exchange(std::move(presenter));
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    MessageBoxRequest request;
    request.owner = owner;
    request.text = text ? text : L"";
    request.caption = caption ? caption : L"Error";
    request.type = type;
    // A copy is taken so the presenter runs outside the lock and may itself call
    // SetMessageBoxPresenter.
    const MessageBoxPresenter presenter = g_presenter.load();
    return presenter ? presenter(request) : PresentOnStandardError(request);
}

}  // namespace win32
