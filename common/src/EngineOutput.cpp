/*
 * Keeps the person's output apart from the engine's. The constructor makes private stream copies
 * of standard output and error for results and messages, then points descriptors 1 and 2 at the
 * engine's destination, keeping duplicates of the originals. The destructor undoes these steps in
 * reverse order. When the log is hidden, crash signals write a prebuilt message to the person's
 * descriptor before the process dies by the same signal.
 */
#include "EngineOutput.h"

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

// Set only while the crash handlers are installed; -1 makes TellOfCrash write nothing.
int g_crashMessageFd = -1;
// Built before the handlers are installed: a handler may not allocate.
std::string g_crashMessage;
const int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void TellOfCrash(int signal)
{
    if (g_crashMessageFd >= 0)
        (void)!::write(g_crashMessageFd, g_crashMessage.data(), g_crashMessage.size());
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void FlushAll()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
}

// A private copy of `fd` as a stream; falls back to `shared` when none can be made.
std::FILE* OwnStream(int fd, std::FILE* shared, int& ownFd)
{
    // The minimum of 3 keeps the copy off descriptors 0 to 2, which are about to be pointed
    // elsewhere.
    ownFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    std::FILE* stream = ownFd >= 0 ? ::fdopen(ownFd, "w") : nullptr;
    if (stream)
        return stream;
    if (ownFd >= 0)
        ::close(ownFd);
    // The fallback makes the constructor return at once, with no descriptor redirected.
    ownFd = fd;
    return shared;
}

}  // namespace

CEngineOutput::CEngineOutput(bool showEngineLog, const std::string& program)
{
    m_result = OwnStream(STDOUT_FILENO, stdout, m_resultFd);
    m_user = OwnStream(STDERR_FILENO, stderr, m_userFd);
    if (m_result == stdout || m_user == stderr)
        return;  // nothing to keep apart
    const int engine = showEngineLog ? ::dup(STDERR_FILENO) : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (engine < 0)
        return;
    // Flushing first sends buffered text to the old destination before dup2 swaps it.
    FlushAll();
    m_savedOut = ::dup(STDOUT_FILENO);
    m_savedErr = ::dup(STDERR_FILENO);
    ::dup2(engine, STDOUT_FILENO);
    ::dup2(engine, STDERR_FILENO);
    ::close(engine);
    if (!showEngineLog) {
        g_crashMessage =
            "\n" + program + ": the engine stopped on an internal error; run again with --verbose to see it\n";
        g_crashMessageFd = m_userFd;
        for (int signal : kCrashSignals)
            std::signal(signal, TellOfCrash);
        m_crashHandlers = true;
    }
}

CEngineOutput::~CEngineOutput()
{
    if (m_crashHandlers) {
        for (int signal : kCrashSignals)
            std::signal(signal, SIG_DFL);
        g_crashMessageFd = -1;
    }
    FlushAll();
    if (m_savedOut >= 0) {
        ::dup2(m_savedOut, STDOUT_FILENO);
        ::close(m_savedOut);
    }
    if (m_savedErr >= 0) {
        ::dup2(m_savedErr, STDERR_FILENO);
        ::close(m_savedErr);
    }
    // Only private streams are closed; closing them also closes their duplicated descriptors.
    if (m_user != stderr)
        std::fclose(m_user);
    if (m_result != stdout)
        std::fclose(m_result);
}

bool CEngineOutput::UserIsTerminal() const { return ::isatty(m_userFd) == 1; }
