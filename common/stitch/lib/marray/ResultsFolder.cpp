/*
 * Creates a results folder, ignoring mkdir's result since an existing folder is fine, then accepts
 * only what lstat, which does not follow links, shows as a folder.
 */
#include "ResultsFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "RuntimeShims.h"

std::string MakeResultsFolder(const std::string& path)
{
    _mkdir(path.c_str());
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return path + " cannot be made: " + std::strerror(errno);
    if (S_ISLNK(info.st_mode))
        return path + " is a link; nothing is written through it";
    if (!S_ISDIR(info.st_mode))
        return path + " is not a folder";
    return "";
}
