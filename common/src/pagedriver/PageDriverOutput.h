#pragma once
// Standard output of a headless shell: only JSON lines, each flushed at once.
//   {"page":NAME,"args":[...]}   a call into the page
//   {"ui":KIND,...}              what a screen would show
//   {"stdout":TEXT}              a plain line the program prints
//   {"error":TEXT}               a bad line, a refused call, a time-out
//   {"result":VALUE}             what a call of the page returned, where the program says
//   {"exception":TEXT}           what such a call threw
// It counts what it wrote, so that a script can wait for it.

#include <json/value.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace pagedriver {

// What the output keeps of a call's arguments (a show's fields) for the waits to match,
// and what a wait's values are matched as: a text longer than kLongestKeptText becomes
// an object of its digest and length, so that a script of long texts holds none of them.
constexpr std::size_t kLongestKeptText = 4096;
Json::Value KeptForWaits(const Json::Value& value);

class PageDriverOutput {
public:
    explicit PageDriverOutput(std::FILE* out = stdout) : m_out(out) {}

    // Every line but the calls into the page passes the mask as it is written: the
    // program hides its secrets there, while the page gets its own answers whole. Any
    // thread may already be writing lines when it is set. The line is handed over, so
    // that a mask with nothing to hide gives it back without a copy.
    using LineMask = std::function<std::string(std::string line)>;
    void SetLineMask(LineMask mask);

    // Any thread; each line is written whole.
    void Page(const std::string& function, const Json::Value& args);
    // fields: an object whose members follow "ui" (a member named "ui" is dropped).
    void Ui(const std::string& kind, const Json::Value& fields);
    void Stdout(const std::string& text);
    void Error(const std::string& text);
    void Result(const Json::Value& value);
    void Exception(const std::string& text);

    // Calls of that page function, or with "ui:" and a kind, shows of that kind; with
    // `where` (argument index, or ui member name, to value) only those that match it.
    int Count(const std::string& name, const Json::Value& where = Json::Value()) const;
    // True once Count(name, where) reaches count; false when timeout passed first.
    bool WaitFor(const std::string& name, int count, std::chrono::milliseconds timeout,
                 const Json::Value& where = Json::Value()) const;

private:
    void Emit(std::string line, const std::string& counted, const Json::Value& content, bool masked = true);
    // The lock is held.
    int CountLocked(const std::string& name, const Json::Value& where) const;

    std::FILE* m_out;
    LineMask m_mask;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_written;
    // The argument arrays (ui fields) of every call (show), by name, as KeptForWaits keeps them.
    std::map<std::string, std::vector<Json::Value>> m_seen;
};

}  // namespace pagedriver
