#pragma once
// The utility's screen on a terminal: what its windows, buttons and progress panel
// show becomes one status line each on standard error.

#include <cstdio>
#include <mutex>

#include "UiSink.h"

class TerminalStatus final : public cocoa::UiSink {
public:
    explicit TerminalStatus(std::FILE* out = stderr) : m_out(out) {}
    void Show(const std::string& kind, const Json::Value& fields) override;

    // The line a show becomes.
    static std::string LineOf(const std::string& kind, const Json::Value& fields);

private:
    std::FILE* m_out;
    std::mutex m_mutex;
};
