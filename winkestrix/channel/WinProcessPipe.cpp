/*
 * Builds the backend channel from the program's own folder. The base ChildProcessPipe gets the
 * reply terminator, the read size and the interpreter path. This class supplies the backend
 * command line, the texts for start failures and the reading of one reply.
 */
#include "WinProcessPipe.h"

#include "ChannelTexts.h"

#include <filesystem>
#include <system_error>

namespace {
// Passed to the base as its read size.
constexpr std::size_t kReadPiece = 4096;

std::string in_program_folder(const std::string& folder, const char* name)
{
    // name is appended after "/resource" with its own leading slash. For example, folder "/opt/w"
    // with "/python/python.exe" gives "/opt/w/resource/python/python.exe", and an empty name gives
    // the resource folder itself.
    return folder + "/resource" + name;
}
}  // namespace

WinProcessPipe::WinProcessPipe() : WinProcessPipe(running_program_folder()) {}

// The base is built before m_program_folder takes the string, so default_interpreter still reads
// the caller's folder here.
WinProcessPipe::WinProcessPipe(std::string program_folder)
    : ChildProcessPipe("\r\nend\r\n", kReadPiece, default_interpreter(program_folder)),
      m_program_folder(std::move(program_folder))
{
}

WinProcessPipe::~WinProcessPipe() { close(); }

std::string WinProcessPipe::running_program_folder()
{
    std::error_code failed;
    // If the link cannot be read, the current directory stands in. If that fails too, the
    // error-code overload yields an empty path, so the folder is empty.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed)
        return std::filesystem::current_path(failed).string();
    return program.parent_path().string();
}

std::string WinProcessPipe::default_interpreter(const std::string& program_folder)
{
    return in_program_folder(program_folder, "/python/python.exe");
}

std::vector<std::string> WinProcessPipe::backend_arguments() const
{
    // Lists the interpreter, then the script, then the resource folder, then "no_prompt".
    return {interpreter(), in_program_folder(m_program_folder, "/scripts/main.py"),
            in_program_folder(m_program_folder, ""), "no_prompt"};
}

const wchar_t* WinProcessPipe::start_failure_text(ChildProcess::StartFailure failure) const
{
    switch (failure) {
    case ChildProcess::StartFailure::ReplyPipe:
        return L"failed to create stdout pipe";
    case ChildProcess::StartFailure::ReplyPipeSetup:
        return L"failed to update stdout pipe";
    case ChildProcess::StartFailure::CommandPipe:
        return L"failed to create stdin pipe";
    case ChildProcess::StartFailure::CommandPipeSetup:
        return L"failed to update stdin pipe";
    // Every other start failure gets the generic text.
    default:
        return L"failed to create child process";
    }
}

int WinProcessPipe::get_json_result_text(std::string& text)
{
    // Anything short of a complete reply becomes the read-failed error through fail.
    if (read_reply(text) == ReplyRead::Complete)
        return kSucceeded;
    return fail(channel_text::kReadFailed);
}
