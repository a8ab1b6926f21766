/*
 * Writes a string in full to a descriptor by looping over short writes, and appends a string to a
 * file through a descriptor opened for just that write.
 */
#include "WholeWrite.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool WriteWhole(int fd, const std::string& text)
{
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        // An interrupted write is retried; a return of 0 counts as a failure, so the loop cannot
        // spin forever.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

bool AppendWhole(const std::string& path, const std::string& text)
{
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (file < 0)
        return false;
    const bool written = WriteWhole(file, text);
    ::close(file);
    return written;
}
