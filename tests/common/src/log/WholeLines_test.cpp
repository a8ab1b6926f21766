// Log lines written whole: threads of several processes appending to one file at once,
// through each way the programs write their logs.

#include "EngineLog.h"
#include "WholeWrite.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "RunProgram.h"
#include "TempFolder.h"

namespace {

// 3 processes of 4 threads each write 300 lines apiece, so 3600 lines race into one file.
constexpr int kProcesses = 3, kThreads = 4, kLines = 300;

// Every 25th line longer than a pipe's or stdio's buffer.
std::string LineText(int process, int thread, int i)
{
    // The "p t #" head makes each line unique, so a piece of one line cannot pass for another. For
    // example, LineText(1, 2, 3) is "p1 t2 #3 " followed by 13 copies of 'm', since 10 + 3 = 13
    // and (7 + 2 + 3) % 26 = 12.
    std::string text = "p" + std::to_string(process) + " t" + std::to_string(thread) + " #" + std::to_string(i) + " ";
    // For i of 0, 25, 50 and so on, 100000 letters follow; otherwise 10 to 99. The letter changes
    // with process, thread and i, so lines written next to each other differ.
    text.append(i % 25 == 0 ? 100000 : 10 + i % 90, static_cast<char>('a' + (process * 7 + thread + i) % 26));
    return text;
}

struct WriterCase {
    const char* name;
    // Called once in each writing process before its threads start.
    std::function<void(const std::string& path)> setUp;
    // Returns false when the line could not be written, which makes the child exit with 1.
    std::function<bool(const std::string& path, const std::string& text)> writeLine;
    const char* prefix;  // what the writer puts before the text
};

// Opens the shared file for appending and puts it in place of standard error, where the engine
// log's output is read back from in this file. O_APPEND makes every write land at the end,
// whichever process writes.
void EngineLogToFile(const std::string& path)
{
    // The descriptor dup2 makes does not keep O_CLOEXEC; only the original, closed below, had it.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
}

// The engine's way: the stamp first, then the text in pieces, the line end last.
bool EngineLogLine(const std::string&, const std::string& text)
{
    // The engine line is written in three calls, yet it is expected as one line, so the log must
    // hold the pieces until the newline. A 13-byte text is split at 6.
    EngineLogText("[00:00:01] ");
    const size_t half = text.size() / 2;
    EngineLogf("%s", text.substr(0, half).c_str());
    EngineLogStream() << text.substr(half) << '\n';
    return true;
}

class WholeLines : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WholeLines, ThreadsOfSeveralProcessesNeverSplitALine)
{
    const WriterCase& c = GetParam();
    CTempFolder folder;
    const std::string path = folder.Path("shared.log");
    std::vector<pid_t> children;
    for (int process = 0; process < kProcesses; ++process) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            c.setUp(path);
            std::atomic<bool> failed{false};
            std::vector<std::thread> threads;
            for (int thread = 0; thread < kThreads; ++thread)
                threads.emplace_back([&, process, thread] {
                    for (int i = 0; i < kLines; ++i)
                        if (!c.writeLine(path, LineText(process, thread, i)))
                            failed = true;
                });
            for (std::thread& thread : threads)
                thread.join();
            // _Exit leaves without running the destructors and exit handlers copied from the
            // parent, the test framework's among them.
            std::_Exit(failed ? 1 : 0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that crashed, was killed or had a write fail fails the test here.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // Maps each expected line to how many times it is still due, since a line could in principle
    // repeat.
    std::map<std::string, int> expected;
    for (int process = 0; process < kProcesses; ++process)
        for (int thread = 0; thread < kThreads; ++thread)
            for (int i = 0; i < kLines; ++i)
                ++expected[c.prefix + LineText(process, thread, i)];
    std::istringstream in(ReadWhole(path));
    int torn = 0;
    for (std::string line; std::getline(in, line);) {
        const auto found = expected.find(line);
        // The post-decrement catches a line seen more often than expected: a count of 1 matches
        // once and drops to 0, and the next match finds 0 and counts as torn.
        if (found == expected.end() || found->second-- == 0)
            ++torn;
    }
    EXPECT_EQ(torn, 0);
    // A count left above zero is a line that never appeared whole; only its first 40 characters
    // are shown.
    for (const auto& [line, left] : expected)
        ASSERT_EQ(left, 0) << line.substr(0, 40) << "... not found whole";
}

INSTANTIATE_TEST_SUITE_P(
    Writers, WholeLines,
    ::testing::Values(WriterCase{"AppendWhole", [](const std::string&) {},
                                 [](const std::string& path, const std::string& text) {
                                     // The newline is added so the whole line goes to AppendWhole
                                     // in one call.
                                     return AppendWhole(path, text + "\n");
                                 },
                                 ""},
                      WriterCase{"EngineLog", EngineLogToFile, EngineLogLine, "[00:00:01] "}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

TEST(WriteWhole, ShortWritesAreFollowedByTheRest)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string text(1 << 20, 'x');  // far past the pipe's buffer
    std::string received;
    // Reads while the write is in progress; with nobody reading, the write would block once the
    // pipe's buffer was full.
    std::thread reader([&] {
        char buffer[65536];
        for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<size_t>(got));
    });
    // Closing the write end afterwards gives the reader end of file, so its loop stops.
    EXPECT_TRUE(WriteWhole(ends[1], text));
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(received.size(), text.size());
}

TEST(WriteWhole, AFullDiskIsReportedAfterWhatFitted)
{
    CTempFolder folder;
    const std::string path = folder.Path("full.log");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, going past the size limit makes the write fail instead of killing
        // the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit room{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &room);
        // The exit code is inverted, so 0 means AppendWhole reported the failure.
        std::_Exit(AppendWhole(path, std::string(10000, 'x')) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed write is not reported";
    // Exactly 4096 bytes are kept: the first write is cut at the limit, and the next one fails.
    EXPECT_EQ(std::filesystem::file_size(path), 4096u) << "the part that fitted is written";
}

TEST(EngineLog, AnUnfinishedLineEndsWithItsThreadOrItsScope)
{
    CTempFolder folder;
    const std::string path = folder.Path("engine.log");
    // Keeps the test process's standard error so it can be restored afterwards.
    const int saved = ::dup(STDERR_FILENO);
    EngineLogToFile(path);
    // The thread ends with no newline written, and the expected text shows its line ended when the
    // thread did.
    std::thread([] { EngineLogText("[00:00:02] stopped half-way"); }).join();
    {
        // The scope ends the half-written stamp's line when it closes, so the next call starts a
        // line of its own.
        const EngineLogLineScope scope;
        EngineLogText("[00:00:03] ");
    }
    EngineLogf("%s\n", "a line of its own");
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_EQ(ReadWhole(path), "[00:00:02] stopped half-way\n[00:00:03] \na line of its own\n");
}

}  // namespace
