// The signals a program does not watch, but which end it by default, while it writes
// a file under a temporary name (its folder taking no unnamed file, as on a FAT card).

#include "InterruptWatcher.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "PendingFile.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The process still ends by the signal, and the file goes first.
TEST(InterruptWatcher, OtherEndingSignalsTakeTheTemporaryFilesWithThem)
{
    for (const int number : {SIGUSR1, SIGALRM, SIGPROF, SIGPIPE, SIGXFSZ, SIGRTMIN + 2}) {
        SCOPED_TRACE(strsignal(number));
        CTempFolder folder;
        EXPECT_EXIT(
            {
                const CInterruptWatcher watcher(STDERR_FILENO, "test");
                CPendingFile pending(folder.Path("picture.jpg"), LinkAtTarget::Replace, PendingName::Always);
                std::raise(number);
                std::_Exit(0);
            },
            testing::KilledBySignal(number), "");
        EXPECT_TRUE(fs::is_empty(folder.path()));
    }
}

// A program that takes SIGPIPE as a failed write keeps doing so.
TEST(InterruptWatcher, AnIgnoredSignalStaysIgnored)
{
    EXPECT_EXIT(
        {
            std::signal(SIGPIPE, SIG_IGN);
            const CInterruptWatcher watcher(STDERR_FILENO, "test");
            std::raise(SIGPIPE);
            std::_Exit(7);
        },
        testing::ExitedWithCode(7), "");
}

}  // namespace
