/*
 * Runs the backend script from the resource folder under a Python interpreter and reads its
 * replies in 16384-byte pieces until the "\nend\n" terminator. A complete reply counts as a
 * success only when it is valid UTF-8. When the backend ends, its exit status is printed to
 * standard output.
 */
#include "MacProcessPipe.h"

#include "ChannelTexts.h"
#include "Utf8.h"

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

namespace {
constexpr const wchar_t* kOpenFailed = L"failed to open command task";
constexpr const wchar_t* kPrematureEnd = L"premature end of data";
constexpr std::size_t kReadPiece = 16384;
}  // namespace

MacProcessPipe::MacProcessPipe(std::string resource_folder, std::string interpreter)
    : ChildProcessPipe("\nend\n", kReadPiece, std::move(interpreter)), m_resource_folder(std::move(resource_folder))
{
}

MacProcessPipe::~MacProcessPipe() { close(); }

std::vector<std::string> MacProcessPipe::backend_arguments() const
{
    const std::string script = (std::filesystem::path(m_resource_folder) / "scripts/main.py").string();
    // After the script path, the backend gets the resource folder and "no_prompt" as its own
    // arguments.
    return {interpreter(), script, m_resource_folder, "no_prompt"};
}

const wchar_t* MacProcessPipe::start_failure_text(ChildProcess::StartFailure) const { return kOpenFailed; }

int MacProcessPipe::get_json_result_text(std::string& text)
{
    switch (read_reply(text)) {
    case ReplyRead::Complete:
        // Decoded as a whole: a character split between reads is fine, a broken one is not.
        if (!is_valid_utf8(text))
            return fail(channel_text::kReadFailed);
        return kSucceeded;
    // The backend ended before the reply's terminator arrived.
    case ReplyRead::BackendEnded:
        return fail(kPrematureEnd);
    default:
        return fail(channel_text::kReadFailed);
    }
}

void MacProcessPipe::backend_exited(int wait_status)
{
    // A backend ended by a signal reports the signal's number; otherwise it reports its exit code.
    // For example, exit(3) prints "command line exit status: 3".
    const int status = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : WEXITSTATUS(wait_status);
    std::printf("command line exit status: %d\n", status);
    std::fflush(stdout);
}
