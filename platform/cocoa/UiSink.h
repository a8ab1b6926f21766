#pragma once
// Where the stand-ins show what a screen would: a kind ("alert", "title", ...) and
// its fields. A headless program prints them; the recording double keeps them.

#include <json/value.h>

#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace cocoa {

// What Ask gives for a question broken off without an answer (Ctrl-C), as a modal
// session that was aborted.
inline constexpr int kModalResponseAbort = -1001;

class UiSink {
public:
    virtual ~UiSink() = default;
    // Any thread.
    virtual void Show(const std::string& kind, const Json::Value& fields) = 0;
    // Shows a question with buttons ("buttons" in the fields) and waits for its answer:
    // the index of the button chosen, or kModalResponseAbort when it was broken off. A
    // sink nobody can answer takes the first.
    virtual int Ask(const std::string& kind, const Json::Value& fields)
    {
        Show(kind, fields);
        return 0;
    }
};

class RecordingUi final : public UiSink {
public:
    void Show(const std::string& kind, const Json::Value& fields) override;
    // Records the question and gives the next scripted answer, else the first button.
    int Ask(const std::string& kind, const Json::Value& fields) override;
    void ScriptAnswer(int button);

    std::vector<std::pair<std::string, Json::Value>> Items() const;
    // The fields of every item of that kind, in order.
    std::vector<Json::Value> OfKind(const std::string& kind) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, Json::Value>> m_items;
    std::deque<int> m_answers;
};

}  // namespace cocoa
