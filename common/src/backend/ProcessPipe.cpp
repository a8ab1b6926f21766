/*
 * Holds the last error text and runs whole exchanges. run_command takes the exchange lock, bounded
 * by the thread's ExchangeDeadline, and keeps it across command and reading the result, so no
 * other thread's request falls between them; command and the result readers lock again, which the
 * recursive lock allows. command_line turns a reply object into a map of texts or a list, and
 * succeeds only on a status of "ok".
 */
#include "ProcessPipe.h"

#include "ChannelTexts.h"
#include "ExchangeDeadline.h"
#include "ReplyJson.h"

namespace {

void json_result_to_map(const Json::Value& value, std::map<std::string, std::string>& out)
{
    if (!value.isObject())
        return;
    for (const std::string& name : value.getMemberNames())
        out[name] = reply_member_text(value[name]);
}

std::string status_of(const Json::Value& value)
{
    if (!value.isObject() || !value.isMember("status"))
        return std::string();
    return reply_member_text(value["status"]);
}

}  // namespace

const wchar_t* ProcessPipe::error() const { return m_error.load(); }

std::string ProcessPipe::failure_text() const
{
    // The error texts are ASCII constants.
    std::string text;
    // Each wide character is cut to one byte, which keeps ASCII as it is.
    for (const wchar_t* at = error(); *at != L'\0'; ++at)
        text += static_cast<char>(*at);
    return text;
}

int ProcessPipe::fail(const wchar_t* text)
{
    m_error.store(text);
    return kFailed;
}

bool ProcessPipe::begin_exchange(std::unique_lock<ExchangeLock>& exchange) const
{
    const auto deadline = ExchangeDeadline::current();
    if (!deadline) {
        exchange.lock();
        return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - ExchangeDeadline::Clock::now());
    // A deadline already past becomes a limit of 0, which still takes a free lock but never waits.
    return exchange.try_lock_for(std::max(left, std::chrono::milliseconds(0)));
}

int ProcessPipe::run_command(const char* line, Json::Value& reply)
{
    std::unique_lock<ExchangeLock> exchange(m_exchange, std::defer_lock);
    if (!begin_exchange(exchange))
        return fail(channel_text::kWriteFailed);
    const int sent = command(line);
    if (sent != kSucceeded)
        return sent;
    return get_result(reply);
}

int ProcessPipe::run_command(const char* line, std::string& reply)
{
    std::unique_lock<ExchangeLock> exchange(m_exchange, std::defer_lock);
    if (!begin_exchange(exchange))
        return fail(channel_text::kWriteFailed);
    const int sent = command(line);
    if (sent != kSucceeded)
        return sent;
    return get_json_result(reply);
}

int ProcessPipe::command_line(const char* line, std::map<std::string, std::string>& reply, std::string& message)
{
    Json::Value value;
    const int code = run_command(line, value);
    // The map is filled even on failure, from whatever reply was parsed; entries already in it
    // stay unless the reply overwrites them.
    json_result_to_map(value, reply);
    if (code == kSucceeded && reply["status"] == "ok")
        return kSucceeded;
    // Absent entries are inserted empty: a failure always leaves "message" in the map.
    message = reply["message"];
    return kFailed;
}

int ProcessPipe::command_line(const char* line, std::vector<std::string>& list, std::string& message)
{
    Json::Value value;
    const int code = run_command(line, value);
    // Success needs both a completed exchange and a status of "ok"; on failure message is set only
    // when the reply holds one.
    if (code == kSucceeded && status_of(value) == "ok") {
        reply_result_list(value, list);  // a reply without a list gives an empty one
        return kSucceeded;
    }
    std::map<std::string, std::string> fields;
    json_result_to_map(value, fields);
    const auto sent = fields.find("message");
    if (sent != fields.end())
        message = sent->second;
    return kFailed;
}
