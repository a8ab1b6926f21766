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

    // Truncates or creates the file and sends standard error there. False, with
    // standard error left alone, when it cannot be opened.
    bool Open(const std::string& path);

    // Back to the earlier destination; nothing when not redirected.
    void Restore();

    bool IsRedirected() const { return m_saved >= 0; }

private:
    int m_saved = -1;  // duplicate of the earlier descriptor 2
};
