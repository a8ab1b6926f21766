#pragma once
// What a test can see of this process's children and descriptors.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>

#include "WaitUntil.h"

// Entries of /proc/self/fd, not counting the one that lists them.
inline int CountOpenDescriptors()
{
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(folder))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(folder);
        --count;
    }
    return count;
}

// True when this process has no child at all, running or zombie.
inline bool NoChildrenLeft()
{
    int status = 0;
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// True when `pid` names no process any more (it was reaped).
inline bool ProcessGone(pid_t pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

// Whether `pid` has ended (a zombie, or gone) within `limit`.
inline bool WaitUntilEnded(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(30))
{
    return WaitUntil(
        [pid] {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            if (!std::getline(stat, line))
                return true;
            const std::size_t close = line.rfind(')');
            return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
        },
        limit);
}
