/*
 * Reaps started children: each gets a detached thread blocked in waitpid, and a child left without
 * a thread joins a locked list that each later call polls.
 */
#include "ChildReaper.h"

#include "DetachedThread.h"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_lock;
std::vector<pid_t> g_unwatched;  // under g_lock

void ReapEnded()
{
    std::lock_guard<std::mutex> hold(g_lock);
    // A nonzero waitpid result, the child reaped or an error, removes it from the list; 0 means it
    // still runs.
    g_unwatched.erase(std::remove_if(g_unwatched.begin(), g_unwatched.end(),
                                     [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; }),
                      g_unwatched.end());
}

}  // namespace

void ReapWhenEnded(pid_t child)
{
    ReapEnded();
    std::string unstarted;
    const bool watched = StartDetachedThread(
        [child] {
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
        },
        unstarted);
    if (!watched) {
        std::lock_guard<std::mutex> hold(g_lock);
        g_unwatched.push_back(child);
    }
}
