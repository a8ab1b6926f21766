#include "RuntimeShims.h"

#ifndef _WIN32
#include <cstdarg>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int fopen_s(FILE** file, const char* name, const char* mode)
{
    *file = std::fopen(name, mode);
    return *file ? 0 : 13;
}

int sprintf_s(char* buffer, std::size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}

int _mkdir(const char* path)
{
    const int result = mkdir(path, 0777);
    if (result != 0)
        return result;
    // Only the folder just made, through a descriptor of it and never through a link:
    // a folder that was there already may be anyone's, put there by anyone.
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (folder >= 0 && fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid())
        fchmod(folder, (info.st_mode & 07777) | S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    if (folder >= 0)
        close(folder);
    return result;
}
#endif
