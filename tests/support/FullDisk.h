#pragma once
// A disk that fills up while a file is written: in a child process whose files
// cannot grow beyond a few kilobytes, so writes fail part-way as on a full disk.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

namespace fulldisk {

constexpr rlim_t kRoom = 4096;

// Runs write, ignoring what it throws, then exits with 0 when path is gone and 1
// when (part of) the file was left behind.
[[noreturn]] inline void WriteThenExit(const std::function<void()>& write, const std::string& path)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit room{kRoom, kRoom};
    setrlimit(RLIMIT_FSIZE, &room);
    try {
        write();
    } catch (...) {
    }
    std::_Exit(access(path.c_str(), F_OK) == 0 ? 1 : 0);
}

}  // namespace fulldisk

// The writer leaves no truncated file when the disk fills up under it.
#define EXPECT_NO_FILE_LEFT_ON_A_FULL_DISK(write, path) \
    EXPECT_EXIT(fulldisk::WriteThenExit(write, path), testing::ExitedWithCode(0), "")

