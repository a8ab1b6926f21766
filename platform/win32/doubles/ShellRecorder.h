#pragma once
// Records every shell request made while it lives, starts nothing, and answers each
// with a fixed result (success unless told otherwise).

#include "ShellExecute.h"

#include <mutex>
#include <vector>

namespace win32::doubles {

class ShellRecorder {
public:
    explicit ShellRecorder(int result = SE_STARTED)
    {
        m_previous = SetShellRunner([this, result](const ShellRequest& request) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
            return result;
        });
    }
    ~ShellRecorder() { SetShellRunner(m_previous); }
    ShellRecorder(const ShellRecorder&) = delete;
    ShellRecorder& operator=(const ShellRecorder&) = delete;

    std::vector<ShellRequest> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<ShellRequest> m_requests;
    ShellRunner m_previous;
};

}  // namespace win32::doubles
