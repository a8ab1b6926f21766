/*
 * Diverts what the program prints to standard output so it can be handed on line by line.
 * MoveAside first duplicates the real output onto a new descriptor and stream for the JSON lines.
 * Capture then puts a pipe in place of descriptor 1 and starts a thread that splits whatever
 * arrives into lines for onLine. Finish replaces descriptor 1 with /dev/null so that thread sees
 * end of input, then waits up to five seconds for it. Capture can only restore the real output on
 * failure if MoveAside ran first.
 */
#include "PlainOutputCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

PlainOutputCapture::~PlainOutputCapture()
{
    Finish();
}

std::FILE* PlainOutputCapture::MoveAside(std::string& error)
{
    std::fflush(stdout);
    // Flushing first sends anything already buffered to the real output. F_DUPFD_CLOEXEC with 3
    // never reuses descriptors 0 to 2 and keeps children from inheriting the copy.
    const int real = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (real < 0 || (m_real = fdopen(real, "w")) == nullptr) {
        error = std::strerror(errno);
        if (real >= 0)
            close(real);
        return nullptr;
    }
    return m_real;
}

bool PlainOutputCapture::Capture(const std::function<void(const std::string& line)>& onLine, std::string& error)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // dup2 leaves the new descriptor 1 inheritable, as standard output should be.
    if (dup2(ends[1], STDOUT_FILENO) < 0) {
        error = std::strerror(errno);
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    // Once the original write end is closed, descriptor 1 is this process's only writer, so
    // replacing it in Finish ends the reader's input.
    close(ends[1]);
    m_readEnd = ends[0];
    // Line buffering makes each printed line reach the pipe at once instead of when a full buffer
    // fills.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        StartReader(onLine);
    } catch (const std::system_error& failed) {
        // Nobody would read the pipe: plain lines go out as they are, beside the JSON.
        error = failed.code().message();
        // Descriptor 1 is pointed back at the real output, and the pipe, now with no reader and no
        // writer here, is closed.
        if (m_real)
            dup2(fileno(m_real), STDOUT_FILENO);
        close(m_readEnd);
        m_readEnd = -1;
        return false;
    }
    return true;
}

void PlainOutputCapture::StartReader(const std::function<void(const std::string& line)>& onLine)
{
    // onLine is copied into the thread, since the reference the caller passed need not outlive
    // Capture.
    m_reader = std::thread([this, onLine] {
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(m_readEnd, buffer, sizeof buffer);
            // A read broken by a signal is retried; an error or end of input ends the loop.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            pending.append(buffer, static_cast<size_t>(got));
            size_t newline;
            // Each complete line is handed on without its newline, and a final piece without one
            // is handed on after the loop.
            while ((newline = pending.find('\n')) != std::string::npos) {
                onLine(pending.substr(0, newline));
                pending.erase(0, newline + 1);
            }
        }
        if (!pending.empty())
            onLine(pending);
        // m_finished is set under the lock, so Finish's predicate wait cannot miss the
        // notification.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        m_done.notify_all();
    });
}

void PlainOutputCapture::Finish()
{
    // When no reader thread exists (Capture never succeeded, or Finish already joined or detached
    // it), only the real stream is flushed, so a second call does nothing more.
    if (!m_reader.joinable()) {
        if (m_real)
            std::fflush(m_real);
        return;
    }
    std::fflush(stdout);
    // With descriptor 1 gone the reader sees the end, unless a child still holds it.
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devnull >= 0) {
        dup2(devnull, STDOUT_FILENO);
        close(devnull);
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // If a child still holds the pipe's write end, the reader may never see end of input. After
    // five seconds its thread is detached and m_readEnd stays open.
    if (m_done.wait_for(lock, std::chrono::seconds(5), [this] { return m_finished; })) {
        lock.unlock();
        m_reader.join();
        close(m_readEnd);
    } else {
        lock.unlock();
        m_reader.detach();
    }
    if (m_real)
        std::fflush(m_real);
}
