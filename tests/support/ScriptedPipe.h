#pragma once
// A backend channel for tests whose backend is a script: each exchange takes the next
// step (a reply, or a failing write or read) and every request line is kept. Runs out
// of steps as a failed read.

#include "ProcessPipe.h"
#include "ReplyJson.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

class ScriptedPipe : public ProcessPipe {
public:
    struct Step {
        std::string reply;        // JSON text of the reply
        bool write_fails = false;
        bool read_fails = false;
    };
    static constexpr const wchar_t* kWriteFailure = L"scripted write failure";
    static constexpr const wchar_t* kReadFailure = L"scripted read failure";

    explicit ScriptedPipe(std::deque<Step> steps) : m_steps(std::move(steps)) {}

    int open() override { return 0; }
    int command(const char* line) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        lines.push_back(line);
        if (!m_steps.empty() && m_steps.front().write_fails) {
            m_steps.pop_front();
            return fail(kWriteFailure);
        }
        return 0;
    }
    void close() override {}
    int get_result(Json::Value& reply) override
    {
        const Step step = take();
        if (step.read_fails)
            return fail(kReadFailure);
        EXPECT_TRUE(parse_reply_json(step.reply, reply)) << step.reply;
        return 0;
    }
    int get_json_result(std::string& reply) override
    {
        const Step step = take();
        if (step.read_fails)
            return fail(kReadFailure);
        reply = step.reply;
        return 0;
    }

    // Read them once the exchanges are over.
    std::vector<std::string> lines;
    int reads = 0;

private:
    Step take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++reads;
        if (m_steps.empty())
            return {"", false, true};
        Step step = m_steps.front();
        m_steps.pop_front();
        return step;
    }
    std::mutex m_mutex;
    std::deque<Step> m_steps;
};

