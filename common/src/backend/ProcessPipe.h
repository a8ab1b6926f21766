#pragma once
// The channel to the backend script: one request line, one JSON reply. The platform
// forms start the backend and move the bytes; this base turns replies into what the
// shells read.

#include "ExchangeLock.h"

#include <json/value.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class ProcessPipe {
public:
    static constexpr int kSucceeded = 0;
    static constexpr int kFailed = 3;

    ProcessPipe() = default;
    virtual ~ProcessPipe() = default;
    ProcessPipe(const ProcessPipe&) = delete;
    ProcessPipe& operator=(const ProcessPipe&) = delete;

    virtual int open() = 0;
    virtual int command(const char* line) = 0;
    virtual void close() = 0;
    virtual int get_result(Json::Value& reply) = 0;
    virtual int get_json_result(std::string& reply) = 0;

    // The last failure's text; no success clears it. Safe to read while another
    // thread fails: it always points at a constant text.
    const wchar_t* error() const;
    // The same, narrow, with whatever the form knows of its cause (why the backend
    // could not start): for a person to read.
    virtual std::string failure_text() const;

    int run_command(const char* line, Json::Value& reply);
    int run_command(const char* line, std::string& reply);
    // Adds to `reply`/`list`, never clears them; 3 with `message` when the backend
    // answered anything but status "ok".
    int command_line(const char* line, std::map<std::string, std::string>& reply, std::string& message);
    int command_line(const char* line, std::vector<std::string>& list, std::string& message);

protected:
    // `text` must live as long as the channel: pass a constant.
    int fail(const wchar_t* text);
    // Held by a whole exchange, so that exchanges of several threads never interleave.
    ExchangeLock& exchange_lock() const { return m_exchange; }

private:
    // Takes the exchange lock for a whole exchange, waiting no longer than the calling
    // thread's ExchangeDeadline; false when it passed first.
    bool begin_exchange(std::unique_lock<ExchangeLock>& exchange) const;

    std::atomic<const wchar_t*> m_error{L""};
    mutable ExchangeLock m_exchange;
};
