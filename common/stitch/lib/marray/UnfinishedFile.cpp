/*
 * Deletes a failed output, but only when lstat reports a regular file.
 */
#include "UnfinishedFile.h"

#include <sys/stat.h>

#include <cstdio>

void RemoveUnfinishedFile(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        std::remove(path.c_str());
}
