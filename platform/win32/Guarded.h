#pragma once
// A process-wide value (a hook, a handler, a channel) that any thread may read and
// replace: each load is a copy taken under the lock, to use outside it.

#include <mutex>
#include <utility>

namespace win32 {

template <class T>
class Guarded {
public:
    T load() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }
    // Returns the value it replaces.
    T exchange(T value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(m_value, value);
        return value;
    }
    // The old value is released here, outside the lock.
    void store(T value) { exchange(std::move(value)); }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

}  // namespace win32
