#include "ErrorStreamRedirect.h"

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {
void FlushErrorStreams()
{
    std::cerr.flush();
    std::fflush(stderr);
}
}  // namespace

bool CErrorStreamRedirect::Open(const std::string& path, Mode mode)
{
    Restore();
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    const int file = ::open(path.c_str(), flags, 0666);
    if (file < 0)
        return false;
    return SendTo(file);
}

bool CErrorStreamRedirect::Discard()
{
    Restore();
    const int file = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    return file >= 0 && SendTo(file);
}

bool CErrorStreamRedirect::SendTo(int file)
{
    FlushErrorStreams();
    m_saved = ::dup(STDERR_FILENO);
    if (m_saved < 0 || ::dup2(file, STDERR_FILENO) < 0) {
        if (m_saved >= 0)
            ::close(m_saved);
        m_saved = -1;
        ::close(file);
        return false;
    }
    ::close(file);
    return true;
}

void CErrorStreamRedirect::Restore()
{
    if (m_saved < 0)
        return;
    FlushErrorStreams();
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    m_saved = -1;
}
