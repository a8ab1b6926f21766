#pragma once
// Answers folder choosers from a list, in order (nullopt: the user cancels); records
// what each asked. When the list is used up, the user cancels.

#include "FolderBrowser.h"

#include <deque>
#include <mutex>
#include <vector>

namespace win32::doubles {

class FolderAnswers {
public:
    explicit FolderAnswers(std::deque<std::optional<std::wstring>> answers) : m_answers(std::move(answers))
    {
        m_previous = SetFolderProvider([this](const FolderRequest& request) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_asked.push_back(request);
            if (m_answers.empty())
                return std::optional<std::wstring>();
            auto answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }
    ~FolderAnswers() { SetFolderProvider(m_previous); }
    FolderAnswers(const FolderAnswers&) = delete;
    FolderAnswers& operator=(const FolderAnswers&) = delete;

    std::vector<FolderRequest> Asked() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<std::optional<std::wstring>> m_answers;
    std::vector<FolderRequest> m_asked;
    FolderProvider m_previous;
};

}  // namespace win32::doubles
