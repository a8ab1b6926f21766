/*
 * Gives the fixed English text for a small set of error codes, in the shape FormatMessageW returns
 * it. The text is either copied into the caller's buffer or placed in a block from malloc that the
 * caller releases with LocalFree. The source, language and insert arguments are never read.
 */
#include "SystemMessages.h"

#include "LastError.h"

#include <cstdlib>
#include <cwchar>
#include <map>

namespace win32 {
namespace {

const wchar_t* SystemText(DWORD code)
{
    // Built once on first use; a code not in the table gives null.
    static const std::map<DWORD, const wchar_t*> texts = {
        {ERROR_SUCCESS, L"The operation completed successfully."},
        {ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, L"The system cannot find the path specified."},
        {ERROR_ACCESS_DENIED, L"Access is denied."},
        {ERROR_INVALID_HANDLE, L"The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY, L"Not enough memory resources are available to process this command."},
        {ERROR_BAD_FORMAT, L"An attempt was made to load a program with an incorrect format."},
        {ERROR_INVALID_PARAMETER, L"The parameter is incorrect."},
        {ERROR_INSUFFICIENT_BUFFER, L"The data area passed to a system call is too small."},
        {ERROR_CANCELLED, L"The operation was canceled by the user."},
        {ERROR_OLD_WIN_VERSION, L"The specified program requires a newer version of Windows."},
        {ERROR_INVALID_WINDOW_HANDLE, L"Invalid window handle."},
        {ERROR_INVALID_THREAD_ID, L"The thread identifier is invalid."},
    };
    const auto found = texts.find(code);
    return found == texts.end() ? nullptr : found->second;
}

}  // namespace

DWORD FormatMessageW(DWORD flags, const void*, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, void*)
{
    // Without FORMAT_MESSAGE_FROM_SYSTEM no text is looked up, so the call fails as it does for an
    // unknown code.
    const wchar_t* known = (flags & FORMAT_MESSAGE_FROM_SYSTEM) ? SystemText(messageId) : nullptr;
    if (known == nullptr || buffer == nullptr) {
        SetLastError(known == nullptr ? ERROR_MR_MID_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return 0;
    }
    // For ERROR_ACCESS_DENIED the text has 17 characters, so length is 19, and the copy needs 20
    // with the terminator.
    const std::size_t length = std::wcslen(known) + 2;  // CR LF
    wchar_t* target = buffer;
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // With allocation the size argument is not read. LocalFree releases the block with
        // std::free, so the two must stay paired.
        target = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
        if (target == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        *reinterpret_cast<LPWSTR*>(buffer) = target;
    } else if (size < length + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::swprintf(target, length + 1, L"%ls\r\n", known);
    // The count leaves out the terminator: 19 in the example above.
    return static_cast<DWORD>(length);
}

HLOCAL LocalFree(HLOCAL memory)
{
    std::free(memory);
    return nullptr;
}

}  // namespace win32
