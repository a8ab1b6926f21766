/*
 * Runs the backend as a ChildProcess behind one exchange lock: command writes one request line,
 * read_reply gathers one reply up to the terminator, and the subclass's get_json_result_text turns
 * it into what get_result and get_json_result return. Before each request, output that nobody
 * asked for is read and dropped, so a late or second reply never answers the next request. A
 * backend that times out is ended, and one found gone is started again by the next command. close
 * bounds every wait, sends "exit" and kills the backend if it does not leave.
 */
#include "ChildProcessPipe.h"

#include "ChannelTexts.h"
#include "ExchangeDeadline.h"
#include "QuotedLine.h"
#include "ReplyAssembler.h"
#include "ReplyJson.h"
#include "WholeWrite.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

using Lock = std::lock_guard<ExchangeLock>;
using Outcome = ChildProcess::Outcome;

ChildProcessPipe::ChildProcessPipe(std::string terminator, std::size_t read_piece, std::string interpreter)
    : m_terminator(std::move(terminator)),
      m_read_piece(read_piece),
      m_interpreter(std::move(interpreter)),
      m_unanswered_log([](const std::string& line) { WriteWhole(STDERR_FILENO, line + "\n"); })
{
}

ChildProcessPipe::~ChildProcessPipe() { close(); }

void ChildProcessPipe::set_interpreter(std::string path)
{
    Lock exchange(exchange_lock());
    m_interpreter = std::move(path);
}

void ChildProcessPipe::set_unanswered_output_log(std::function<void(const std::string& line)> log)
{
    Lock exchange(exchange_lock());
    m_unanswered_log = std::move(log);
}

std::string ChildProcessPipe::interpreter() const
{
    Lock exchange(exchange_lock());
    return m_interpreter;
}

int ChildProcessPipe::open()
{
    Lock exchange(exchange_lock());
    // Both refusals, closing and a backend already running, report the Spawn failure text.
    if (m_closing.load() || backend_running())
        return fail(start_failure_text(ChildProcess::StartFailure::Spawn));
    // Set before the start, so after a failed start the next command still tries again.
    m_opened = true;
    return start_backend();
}

bool ChildProcessPipe::backend_running()
{
    // A limit of 0 makes one WNOHANG check that reaps a backend already ended; its status comes
    // back and it counts as not running.
    return m_child.has_pipes() && !m_child.wait_for_exit(std::chrono::milliseconds(0));
}

int ChildProcessPipe::start_backend()
{
    // The earlier backend is killed and reaped first, so that release can forget it and start
    // accepts a new one.
    end_backend();
    m_child.release();
    int error_number = 0;
    const std::vector<std::string> arguments = backend_arguments();
    const ChildProcess::StartFailure failure = m_child.start(arguments, error_number);
    std::lock_guard<std::mutex> reason(m_reason_lock);
    if (failure != ChildProcess::StartFailure::None) {
        // Kept apart from the error text, for example "prog: No such file or directory";
        // failure_text appends it.
        m_start_failure_reason =
            (arguments.empty() ? std::string("the backend") : arguments.front()) + ": " + std::strerror(error_number);
        return fail(start_failure_text(failure));
    }
    m_start_failure_reason.clear();
    return kSucceeded;
}

std::string ChildProcessPipe::start_failure_reason() const
{
    std::lock_guard<std::mutex> reason(m_reason_lock);
    return m_start_failure_reason;
}

std::string ChildProcessPipe::failure_text() const
{
    const std::string reason = start_failure_reason();
    return ProcessPipe::failure_text() + (reason.empty() ? "" : ": " + reason);
}

ChildProcess::Deadline ChildProcessPipe::request_deadline() const
{
    // Whichever comes first: with a limit of 600000 ms and a thread deadline 2 s away, the request
    // gets 2 s. A limit of 0 leaves only the thread's deadline, possibly none.
    const unsigned limit = m_reply_timeout_ms.load();
    const ChildProcess::Deadline thread = ExchangeDeadline::current();
    if (limit == 0)
        return thread;
    const ChildProcess::Clock::time_point own = ChildProcess::Clock::now() + std::chrono::milliseconds(limit);
    return thread ? std::min(*thread, own) : own;
}

void ChildProcessPipe::drop_unanswered_output()
{
    std::string piece(m_read_piece, '\0');
    std::size_t got = 0;
    // A deadline of now makes poll return at once, so only what already sits in the pipe is taken,
    // after what m_unanswered kept from the last reply.
    while (m_child.read_some(piece.data(), piece.size(), got, ChildProcess::Clock::now()) == Outcome::Done)
        m_unanswered.append(piece.data(), got);
    if (m_unanswered.empty())
        return;
    if (m_unanswered_log)
        m_unanswered_log("the backend wrote what answers no request; it is dropped: " + QuotedLine(m_unanswered));
    m_unanswered.clear();
}

void ChildProcessPipe::end_backend()
{
    m_child.kill_child();
    m_child.wait_for_exit(kCloseGrace);
    m_child.close_pipes();
}

int ChildProcessPipe::command(const char* line)
{
    Lock exchange(exchange_lock());
    if (m_closing.load() || line == nullptr || std::strpbrk(line, "\r\n") != nullptr)
        return fail(channel_text::kWriteFailed);
    if (m_opened && !backend_running() && start_backend() != kSucceeded)
        return fail(channel_text::kWriteFailed);
    drop_unanswered_output();
    std::string request(line);
    request += '\n';
    const Outcome sent = m_child.write_all(request, request_deadline());
    if (sent == Outcome::Done)
        return kSucceeded;
    if (sent == Outcome::TimedOut)
        end_backend();  // part of a line may have gone: the stream is no longer in step
    return fail(channel_text::kWriteFailed);
}

ChildProcessPipe::ReplyRead ChildProcessPipe::read_reply(std::string& text)
{
    Lock exchange(exchange_lock());
    // A reply can span several reads and end inside one; whatever follows the terminator goes to
    // m_unanswered and is dropped before the next request.
    ReplyAssembler reply(m_terminator);
    std::string piece(m_read_piece, '\0');
    const ChildProcess::Deadline deadline = request_deadline();
    for (;;) {
        std::size_t got = 0;
        switch (m_child.read_some(piece.data(), piece.size(), got, deadline)) {
        case Outcome::Done:
            reply.append(piece.data(), got);
            if (reply.complete()) {
                text = reply.take_reply();
                m_unanswered = reply.take_rest();
                return ReplyRead::Complete;
            }
            break;
        case Outcome::Ended:
            // Its output closed, the backend is on its way out: let it go now, or the
            // next request is written to it as it dies and fails in its stead.
            if (!m_child.wait_for_exit(kEndedGrace))
                end_backend();
            return ReplyRead::BackendEnded;
        case Outcome::TimedOut:
            end_backend();
            return ReplyRead::Failed;
        // Aborted and Failed end the exchange without ending the backend.
        default:
            return ReplyRead::Failed;
        }
    }
}

int ChildProcessPipe::get_json_result(std::string& reply)
{
    Lock exchange(exchange_lock());
    std::string text;
    const int code = get_json_result_text(text);
    // An empty reply still reports success but leaves the caller's string as it was.
    if (code == kSucceeded && !text.empty())
        reply = std::move(text);
    return code;
}

int ChildProcessPipe::get_result(Json::Value& reply)
{
    Lock exchange(exchange_lock());
    std::string text;
    const int code = get_json_result_text(text);
    if (code != kSucceeded)
        return code;
    if (text.empty())
        return fail(channel_text::kNoOutput);
    if (!parse_reply_json(text, reply))
        return fail(channel_text::kUnparsable);
    return kSucceeded;
}

// m_close makes repeated and concurrent calls wait and then return. m_closing is set before the
// exchange lock is sought, so any open or command that gets the lock after it fails at once.
void ChildProcessPipe::close()
{
    std::lock_guard<std::mutex> closing(m_close);
    if (m_closed)
        return;
    m_closing.store(true);
    std::unique_lock<ExchangeLock> exchange(exchange_lock(), std::defer_lock);
    if (!exchange.try_lock_for(kCloseGrace)) {
        // The running exchange had its time: it fails, and the backend goes with it.
        m_child.abort_waits();
        m_child.kill_child();
        // Unbounded now: the aborted exchange returns at its next wait, and the killed backend
        // ends its pipes.
        exchange.lock();
    }
    if (m_opened) {
        drop_unanswered_output();
        // A backend that takes "exit" gets kCloseGrace to leave on its own; one that cannot take
        // it is ended at once.
        const Outcome sent = m_child.write_all("exit\n", ChildProcess::Clock::now() + kCloseGrace);
        if (sent != Outcome::Done) {
            end_backend();
        } else {
            std::optional<int> status = m_child.wait_for_exit(kCloseGrace);
            if (!status) {
                m_child.kill_child();
                status = m_child.wait_for_exit(kCloseGrace);
            }
            // Told the status whether the backend left on its own or only after the SIGKILL.
            if (status)
                backend_exited(*status);
        }
    }
    m_child.release();
    m_closed = true;
}
