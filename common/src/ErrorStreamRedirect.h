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
    // there; writes land at its end either way. Only a plain file of this user's
    // with no other name is taken: never a link, a pipe or a file linked in from
    // elsewhere, which may be someone else's.
    // False, with standard error left alone and `problem` (when given) saying why,
    // when it cannot be opened or is refused.
    bool Open(const std::string& path, Mode mode = Mode::Truncate, std::string* problem = nullptr);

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
