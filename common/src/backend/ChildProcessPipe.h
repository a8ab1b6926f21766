#pragma once
// What both forms of the backend channel share here: the backend as a child process,
// one exchange at a time, a reply time-out, and a bounded close that always reaps.

#include "ChildProcess.h"
#include "ProcessPipe.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class ChildProcessPipe : public ProcessPipe {
public:
    static constexpr unsigned kDefaultReplyTimeoutMs = 600000;  // room for an update download
    // How long close lets a running exchange finish, and then the backend end.
    static constexpr std::chrono::milliseconds kCloseGrace{5000};
    // How long a backend that closed its output may take to end before it is ended.
    static constexpr std::chrono::milliseconds kEndedGrace{200};

    ~ChildProcessPipe() override;

    // Starts the backend; refused while one runs. From then on every request finds one
    // running: a backend that ended (its time ran out, it crashed or left) is started
    // again by the next request, once for that request.
    int open() override;
    // Refuses a line holding CR or LF: it would smuggle in a second request.
    int command(const char* line) override;
    // Idempotent. New exchanges fail at once; a running one gets kCloseGrace; then
    // "exit", kCloseGrace for the backend to end, SIGKILL, and the backend is reaped.
    void close() override;
    int get_result(Json::Value& reply) override;
    int get_json_result(std::string& reply) override;

    // Settings of the owner; the interpreter counts from the next open.
    void set_interpreter(std::string path);
    std::string interpreter() const;
    // How long one request or reply may take, 0 for no limit. A backend that takes
    // longer is ended, so that its late reply can never answer a later request.
    void set_reply_timeout_ms(unsigned milliseconds) { m_reply_timeout_ms.store(milliseconds); }
    unsigned reply_timeout_ms() const { return m_reply_timeout_ms.load(); }

    // Where output of the backend that answers no request is told, one line each time
    // some is dropped (a second reply to one request, stray lines); by default a line
    // on standard error. Called during an exchange: it must not use the channel.
    void set_unanswered_output_log(std::function<void(const std::string& line)> log);

    pid_t backend_pid() const { return m_child.pid(); }  // 0 before open and once reaped
    // Why the last start (by open, or by a request) failed: the program and the system's
    // reason ("/usr/bin/python: No such file or directory"); empty once one started.
    std::string start_failure_reason() const;
    // The error text, and while the backend cannot start, why.
    std::string failure_text() const override;

protected:
    ChildProcessPipe(std::string terminator, std::size_t read_piece, std::string interpreter);

    enum class ReplyRead { Complete, BackendEnded, Failed };
    // One reply up to the terminator, into `text` without it.
    ReplyRead read_reply(std::string& text);

private:
    virtual std::vector<std::string> backend_arguments() const = 0;
    virtual const wchar_t* start_failure_text(ChildProcess::StartFailure failure) const = 0;
    // 0 with the reply text (empty for a terminator alone), or 3 with the error set.
    virtual int get_json_result_text(std::string& text) = 0;
    // Told by close when the backend ended after "exit", with its wait status.
    virtual void backend_exited(int wait_status) {}

    ChildProcess::Deadline request_deadline() const;
    // Under the exchange lock: what the backend wrote while no request waited is
    // dropped, so that it can answer no later request.
    void drop_unanswered_output();
    void end_backend();
    // Under the exchange lock.
    bool backend_running();
    int start_backend();

    const std::string m_terminator;
    const std::size_t m_read_piece;
    std::string m_interpreter;  // under the exchange lock
    mutable std::mutex m_reason_lock;  // not the exchange lock: told while another exchange runs
    std::string m_start_failure_reason;  // under m_reason_lock
    std::string m_unanswered;  // read past the last reply; under the exchange lock
    std::function<void(const std::string&)> m_unanswered_log;  // under the exchange lock
    std::atomic<unsigned> m_reply_timeout_ms{kDefaultReplyTimeoutMs};
    ChildProcess m_child;
    bool m_opened = false;  // open was asked; under the exchange lock
    std::atomic<bool> m_closing{false};
    std::mutex m_close;
    bool m_closed = false;  // under m_close
};
