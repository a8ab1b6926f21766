/*
 * Compares two paths by the device and inode that stat reports after following links; when either
 * path cannot be stat'ed, plain string equality decides.
 */
#include "SameFile.h"

#include <sys/stat.h>

bool IsSameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0)
        return a == b;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
