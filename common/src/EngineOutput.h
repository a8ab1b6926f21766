#pragma once
// Keeps the engine's diagnostic output out of a person's way. While it lives, the
// process's standard output and error belong to the engine: both go to /dev/null,
// or both to the original standard error when the log was asked for. The program
// speaks to the person through streams of its own on the original standard output
// (results) and standard error (messages). Should the engine die on a broken
// invariant while its log is hidden, the person is told so.

#include <cstdio>
#include <string>

class CEngineOutput {
public:
    // `program` names the program in the message of a crash.
    CEngineOutput(bool showEngineLog, const std::string& program);
    ~CEngineOutput();
    CEngineOutput(const CEngineOutput&) = delete;
    CEngineOutput& operator=(const CEngineOutput&) = delete;

    std::FILE* Result() const { return m_result; }
    std::FILE* User() const { return m_user; }
    int UserFd() const { return m_userFd; }
    bool UserIsTerminal() const;

private:
    int m_userFd = -1, m_resultFd = -1;
    std::FILE* m_user = nullptr;
    std::FILE* m_result = nullptr;
    int m_savedOut = -1, m_savedErr = -1;
    bool m_crashHandlers = false;
};
