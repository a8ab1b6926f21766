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
#include <unistd.h>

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

// Whether `pid` holds open the picture it is writing into `folder`: a file there that
// is unnamed (deleted) or has the hidden temporary name of a stitched picture.
inline bool WritesPictureInto(pid_t pid, const std::string& folder)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* listing = opendir(fds.c_str());
    if (listing == nullptr)
        return false;
    bool writing = false;
    while (dirent* entry = readdir(listing)) {
        char target[4096];
        const ssize_t length = readlinkat(dirfd(listing), entry->d_name, target, sizeof target - 1);
        if (length <= 0)
            continue;
        const std::string path(target, static_cast<std::size_t>(length));
        if (path.rfind(folder + "/", 0) != 0)
            continue;
        const std::string name = path.substr(folder.size() + 1);
        const auto endsWith = [&name](const std::string& end) {
            return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
        };
        writing = writing || (name.rfind(".Stitch", 0) == 0 && endsWith(".part")) ||
                  (name.rfind("#", 0) == 0 && endsWith(" (deleted)"));
    }
    closedir(listing);
    return writing;
}
