#include "RuntimeShims.h"

#ifndef _WIN32
#include <cstdarg>
#include <sys/stat.h>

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
    // Widen the rights directly: no shell ever sees the path.
    struct stat info;
    if (stat(path, &info) == 0 && S_ISDIR(info.st_mode))
        chmod(path, (info.st_mode & 07777) | S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    return result;
}
#endif
