#pragma once
// Sends the process's standard error (stdio, iostreams and every library writing to
// descriptor 2) to a file for a while, and back to where it went before.

#include <string>

class CErrorStreamRedirect {
public:
    CErrorStreamRedirect() = default;
    ~CErrorStreamRedirect() { Restore(); }
    CErrorStreamRedirect(const CErrorStreamRedirect&) = delete;
    CErrorStreamRedirect& operator=(const CErrorStreamRedirect&) = delete;

    enum class Mode { Truncate, Append };

    // Creates the file, or truncates it or appends to it, and sends standard error
    // there. False, with errno set and standard error left alone, when it cannot be opened.
    bool Open(const std::string& path, Mode mode = Mode::Truncate);

    // Sends standard error to /dev/null.
    bool Discard();

    // Back to the earlier destination; nothing when not redirected.
    void Restore();

    bool IsRedirected() const { return m_saved >= 0; }

private:
    // Standard error onto `file`, which is closed either way.
    bool SendTo(int file);

    int m_saved = -1;  // duplicate of the earlier descriptor 2
};
