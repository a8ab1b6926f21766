/*
 * Installs its presenter when built and restores the replaced one when destroyed, so recorders
 * that overlap must be destroyed newest first. The mutex lets Shown copy the list while presenter
 * calls add to it.
 */
#pragma once
// Records every message box shown while it lives and answers each with a fixed button.

#include "MessageBox.h"

#include <mutex>
#include <vector>

namespace win32::doubles {

class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer = IDOK)
    {
        // The lambda captures this, so the recorder must stay where it was built for as long as it
        // lives.
        m_previous = SetMessageBoxPresenter([this, answer](const MessageBoxRequest& request) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_shown.push_back(request);
            return answer;
        });
    }
    ~MessageBoxRecorder() { SetMessageBoxPresenter(m_previous); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<MessageBoxRequest> Shown() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<MessageBoxRequest> m_shown;
    MessageBoxPresenter m_previous;
};

}  // namespace win32::doubles
