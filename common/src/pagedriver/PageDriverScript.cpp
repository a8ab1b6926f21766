/*
 * Plays a script line by line. Each line is numbered for error messages, parsed with ParseLine,
 * and then either handled here (waits on the output's counts, sleeps) or handed to act. Bad,
 * too-long and refused lines are reported and skipped; only a failed wait stops play early. The
 * file also opens script files, reads the end-of-script wait, and polls running commands once the
 * script is done.
 */
#include "PageDriverScript.h"

#include "SettingValue.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace pagedriver {
namespace {

// The text of a longer line is not kept for the next one.
constexpr std::size_t kLongLineBytes = 64 * 1024;

// Reads a descriptor of its own, which it closes.
class DescriptorStream : public std::istream {
public:
    // The istream base is built before the m_buffer member exists, so it starts with no buffer and
    // rdbuf attaches m_buffer in the body. The stdio_filebuf owns the descriptor and closes it
    // with the stream.
    explicit DescriptorStream(int descriptor)
        : std::istream(nullptr), m_buffer(descriptor, std::ios::in | std::ios::binary)
    {
        rdbuf(&m_buffer);
    }

private:
    __gnu_cxx::stdio_filebuf<char> m_buffer;
};

}  // namespace

void PlayScript(std::istream& in, PageDriverOutput& out, const LineAction& act, ScriptOutcome& outcome)
{
    std::string text;
    // number counts every line read, blank and too-long ones included, so messages match the
    // file's own lines.
    for (int number = 1;; ++number) {
        const ScriptLineRead read = ReadScriptLine(in, text);
        if (read == ScriptLineRead::End)
            break;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (read == ScriptLineRead::TooLong) {
            out.Error(where + "longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
            outcome.badLines = true;
            continue;
        }
        if (IsBlankLine(text))
            continue;
        Line line;
        std::string error;
        const bool parsed = ParseLine(text, line, error);
        // Once the values are read, a buffer that grew past 64 KiB is freed by swapping with an
        // empty string; clear would keep its capacity.
        if (text.capacity() > kLongLineBytes)
            std::string().swap(text);
        if (!parsed) {
            out.Error(where + error);
            outcome.badLines = true;
            continue;
        }
        if (const auto* wait = std::get_if<WaitForLine>(&line)) {
            // Example: 2.5 seconds gives 2500 ms; the cast drops any fraction of a millisecond.
            const auto timeout = std::chrono::milliseconds(static_cast<long long>(wait->timeoutSeconds * 1000.0));
            if (!out.WaitFor(wait->name, wait->count, timeout, wait->where)) {
                // The message gives the count at the moment of failure, e.g. "(1 of 3)". Returning
                // here means no later line runs.
                out.Error(where + "timed out waiting for " + wait->name + " (" +
                          std::to_string(out.Count(wait->name, wait->where)) + " of " +
                          std::to_string(wait->count) + ")");
                outcome.timedOut = true;
                outcome.ended = true;
                return;
            }
        } else if (const auto* sleep = std::get_if<SleepLine>(&line)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(sleep->milliseconds));
        } else {
            // line is moved into act and not used again. Refused and BadLine are both reported,
            // but only BadLine marks badLines.
            const ActOutcome acted = act(std::move(line));
            if (acted.kind != ActOutcome::Kind::Acted)
                out.Error(where + acted.text);
            if (acted.kind == ActOutcome::Kind::BadLine)
                outcome.badLines = true;
        }
    }
    outcome.ended = true;
}

std::unique_ptr<std::istream> OpenScriptFile(const std::string& path, std::string& error)
{
    // O_CLOEXEC keeps the script's descriptor out of any program the shell starts.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    // A folder opens, and reads as nothing: it would play as an empty script.
    struct stat status {};
    // status starts zeroed, so if fstat fails the mode does not read as a folder and errno's
    // reason is given instead.
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? "it is a folder" : std::strerror(errno);
        ::close(descriptor);
        return nullptr;
    }
    return std::make_unique<DescriptorStream>(descriptor);
}

std::chrono::milliseconds ScriptEndWait(const std::string& seconds)
{
    // Whatever ReadWaitSeconds does not accept gives kDefaultScriptEndWait, 600 s, which converts
    // to 600000 ms.
    return settings::ReadWaitSeconds(seconds).value_or(kDefaultScriptEndWait);
}

bool WaitForRunningCommands(PageDriverOutput& out, const std::function<std::vector<std::string>()>& running,
                            std::chrono::milliseconds limit)
{
    // The steady clock is immune to wall-clock changes. running() is called at least once, so a
    // zero limit still checks once, then polls every 10 ms.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::string> names = running();
    while (!names.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        names = running();
    }
    if (names.empty())
        return true;
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    out.Error("the script has ended, and after " + std::to_string(limit.count()) + " ms these still run: " + list +
              "; the window closes");
    return false;
}

}  // namespace pagedriver
