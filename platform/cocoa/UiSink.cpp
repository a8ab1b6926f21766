/*
 * Records every shown or asked item under one mutex, and hands answers queued by ScriptAnswer to
 * questions in the order they were queued.
 */
#include "UiSink.h"

namespace cocoa {

void RecordingUi::Show(const std::string& kind, const Json::Value& fields)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_items.emplace_back(kind, fields);
}

int RecordingUi::Ask(const std::string& kind, const Json::Value& fields)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_items.emplace_back(kind, fields);
    // With no answer queued it takes the first button, 0, as the base sink does.
    if (m_answers.empty())
        return 0;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void RecordingUi::ScriptAnswer(int button)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(button);
}

std::vector<std::pair<std::string, Json::Value>> RecordingUi::Items() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, so a caller can read it while other threads keep recording.
    return m_items;
}

std::vector<Json::Value> RecordingUi::OfKind(const std::string& kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Json::Value> found;
    for (const auto& [itemKind, fields] : m_items)
        if (itemKind == kind)
            found.push_back(fields);
    return found;
}

}  // namespace cocoa
