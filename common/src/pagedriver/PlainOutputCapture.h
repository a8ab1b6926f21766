#pragma once
// Keeps standard output for JSON lines alone: what the program's code prints there
// (printf, a library) is caught on a pipe put in place of descriptor 1 and handed
// on line by line, to be written as {"stdout":TEXT}.

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class PlainOutputCapture {
public:
    PlainOutputCapture() = default;
    ~PlainOutputCapture();
    PlainOutputCapture(const PlainOutputCapture&) = delete;
    PlainOutputCapture& operator=(const PlainOutputCapture&) = delete;

    // A stream on the real standard output (null, with the reason, on failure).
    std::FILE* MoveAside(std::string& error);
    // Puts the pipe in place of descriptor 1; false with the reason (then standard
    // output stays as it was).
    bool Capture(const std::function<void(const std::string& line)>& onLine, std::string& error);
    // Flushes stdio and waits (bounded) until every line printed so far was handed on.
    void Finish();

private:
    // Throws std::system_error when no thread can be started.
    void StartReader(const std::function<void(const std::string& line)>& onLine);

    std::FILE* m_real = nullptr;
    int m_readEnd = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
};
