/*
 * Redirects descriptor 2 to a checked file or /dev/null and back. Open rejects links, non-regular
 * files, files with more than one name and files owned by another user, and truncates only after
 * those checks pass. SendTo keeps a duplicate of the current descriptor 2 in m_saved and puts the
 * new file in its place. Restore puts the duplicate back. Open and Discard call Restore first, so
 * redirections never stack and m_saved always holds the original destination.
 */
#include "ErrorStreamRedirect.h"

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <iostream>
#include <unistd.h>

namespace {
void FlushErrorStreams()
{
    std::cerr.flush();
    std::fflush(stderr);
}

std::string OpenProblem(const std::string& path, int error)
{
    // With O_NOFOLLOW, ELOOP means the final path component is a symbolic link.
    if (error == ELOOP)
        return path + " is a link; nothing is written through it";
    return path + ": " + std::strerror(error);
}

std::string FileProblem(int file, const std::string& path)
{
    struct stat info {};
    if (::fstat(file, &info) != 0)
        return path + ": " + std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return path + " is not a file";
    // A second hard link or another owner means the file may belong to someone else, so it is
    // refused.
    if (info.st_nlink != 1 || info.st_uid != ::geteuid())
        return path + " is not a file of this user's alone; it is not written to";
    // An empty string tells Open the file is acceptable.
    return "";
}

bool Refuse(int file, const std::string& why, std::string* problem)
{
    if (file >= 0)
        ::close(file);
    if (problem != nullptr)
        *problem = why;
    return false;
}
}  // namespace

bool CErrorStreamRedirect::Open(const std::string& path, Mode mode, std::string* problem)
{
    // Restoring first makes m_saved duplicate the original descriptor 2, not a destination from an
    // earlier Open.
    Restore();
    // Not truncated before it is known to be ours to truncate. Appending either way:
    // another process writing the same log then never overwrites lines, nor leaves
    // a hole of zeros after our truncation.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_APPEND;
    const int file = ::open(path.c_str(), flags, 0666);
    const std::string refusal = file < 0 ? OpenProblem(path, errno) : FileProblem(file, path);
    // Truncation runs only when FileProblem found nothing wrong, so a refused file is never
    // emptied.
    if (refusal.empty() && mode == Mode::Truncate && ::ftruncate(file, 0) != 0)
        return Refuse(file, path + ": " + std::strerror(errno), problem);
    if (!refusal.empty())
        return Refuse(file, refusal, problem);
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
    // Flushing first sends text still buffered for the old destination there.
    FlushErrorStreams();
    // Kept from the programs the process starts, as every descriptor it opens.
    m_saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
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
    // Flushing sends what was written while redirected to the file before descriptor 2 is switched
    // back.
    FlushErrorStreams();
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    m_saved = -1;
}
