// console.log and debug.log are shared by every instance started in one folder (and
// debug.log by every instance of one program folder): each record must stay whole
// however many write at once.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

#include "WinkestrixFolder.h"

namespace {

// Every tenth one longer than any stdio buffer, where a record splits first.
std::string Message(int writer, int i)
{
    // The message carries its writer and index, so every message differs from every other. For
    // example, writer 1 and i 3 give "message-1-3-" followed by 23 'd's. Each tenth index (0, 10,
    // …) instead gets 70000 letters.
    std::string text = "message-" + std::to_string(writer) + "-" + std::to_string(i) + "-";
    text.append(i % 10 == 0 ? 70000 : 20 + i % 100, static_cast<char>('a' + i % 26));
    return text;
}

std::string ConsoleEvents(int writer, int count)
{
    // Setting indentation to empty writes each event on a single line, as the one-object-a-line
    // script format needs.
    Json::StreamWriterBuilder json;
    json["indentation"] = "";
    std::string script;
    for (int i = 0; i < count; ++i) {
        Json::Value line;
        line["event"] = "console";
        line["message"] = Message(writer, i);
        line["source"] = "page.js";
        // The line number is the same i that the expected entry is built with, so record and
        // expectation meet only when both message and line came through unchanged.
        line["line"] = i;
        script += Json::writeString(json, line) + "\n";
    }
    return script;
}

// The records each log holds for one console message.
std::string ConsoleRecord(const std::string& message, int line)
{
    // This is the exact text the test looks for in console.log, CRLF endings and the dashed
    // closing line included. A record matches only if it appears as one unbroken piece.
    return "Message: " + message + "\r\nSource: page.js\r\nLine: " + std::to_string(line) +
           "\r\n-----------------------\r\n";
}
// The text expected after the 15-character time stamp of a debug.log line.
std::string LibraryLine(const std::string& message, int line)
{
    return "console: " + message + " (page.js:" + std::to_string(line) + ")";
}

using Expected = std::map<std::string, int>;

// Keeps a failure message readable when a 70000-character record is torn: only the first 160
// characters are shown.
std::string Shortened(const std::string& text)
{
    return text.size() > 160 ? text.substr(0, 160) + "..." : text;
}

// console.log: nothing but the expected records, each once.
std::vector<std::string> ConsoleLogProblems(const std::string& log, Expected records)
{
    // Cuts the log at each closing dashed line and looks up the piece ending there. A piece that
    // interleaves two writers matches no expected record. A record written twice drives its count
    // below zero, and one never written leaves it at one; either is reported at the end.
    std::vector<std::string> problems;
    const std::string end = "-----------------------\r\n";
    size_t from = 0;
    for (size_t at = log.find(end); at != std::string::npos; from = at + end.size(), at = log.find(end, from)) {
        const auto record = records.find(log.substr(from, at + end.size() - from));
        if (record == records.end())
            problems.push_back("a record not whole: " + Shortened(log.substr(from, at + end.size() - from)));
        else
            --record->second;
    }
    // Anything after the last closing line is a record cut short, or foreign text.
    if (from != log.size())
        problems.push_back("text after the last record: " + Shortened(log.substr(from)));
    for (const auto& [record, left] : records)
        if (left != 0)
            problems.push_back("a record not found whole exactly once: " + Shortened(record));
    return problems;
}

// debug.log: lines "[hh:mm:ss.mmm] text", the console lines among them the expected
// ones, each once.
std::vector<std::string> DebugLogProblems(const std::string& log, Expected lines)
{
    std::vector<std::string> problems;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        // The stamp "[hh:mm:ss.mmm] " takes 15 characters: '[' at 0, twelve stamp characters at 1
        // to 12, and "] " at 13 and 14. The text therefore starts at 15, and a line of 15
        // characters or fewer has no text.
        const bool stamped = line.size() > 15 && line[0] == '[' && line.compare(13, 2, "] ") == 0;
        if (!stamped) {
            problems.push_back("a line without its stamp: " + Shortened(line));
            continue;
        }
        const std::string text = line.substr(15);
        // Lines the library writes for other reasons are passed over; only lines holding one of
        // the test's messages are counted.
        if (text.find("message-") == std::string::npos)
            continue;
        const auto expected = lines.find(text);
        if (expected == lines.end())
            problems.push_back("a line not whole: " + Shortened(line));
        else
            --expected->second;
    }
    for (const auto& [line, left] : lines)
        if (left != 0)
            problems.push_back("a line not found whole exactly once: " + Shortened(line));
    return problems;
}

// One log under test: how to read it from the folder, the entry each message should leave in it,
// and the check that compares the two.
struct SharedLogCase {
    const char* name;
    std::function<std::string(const WinkestrixFolder&)> read;
    std::function<std::string(const std::string& message, int line)> entry;
    std::function<std::vector<std::string>(const std::string& log, Expected)> problems;
};

// Lets gtest print the parameter as its name rather than as raw bytes.
void PrintTo(const SharedLogCase& c, std::ostream* out) { *out << c.name; }

class WinkestrixSharedLog : public ::testing::TestWithParam<SharedLogCase> {};

TEST_P(WinkestrixSharedLog, EveryRecordIsWholeWithThreeInstancesWritingAtOnce)
{
    const SharedLogCase& c = GetParam();
    // Three instances writing 400 messages each gives 1200 entries per log. Of each instance's
    // 400, 40 are the 70000-character ones.
    constexpr int kInstances = 3, kMessages = 400;
    WinkestrixFolder folder;
    Expected expected;
    for (int instance = 0; instance < kInstances; ++instance) {
        // Each instance keeps its script in a folder of its own. All of them run the same program
        // in the same working directory, so they share one console.log and one debug.log.
        const std::string own = folder.backend.path("run" + std::to_string(instance));
        std::filesystem::create_directories(own);
        std::ofstream(own + "/script.jsonl", std::ios::binary) << ConsoleEvents(instance, kMessages);
        for (int i = 0; i < kMessages; ++i)
            ++expected[c.entry(Message(instance, i), i)];
    }

    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    // HOME belongs to the whole process, so it is set once for all three runs and put back only
    // after every thread has joined.
    setenv("HOME", folder.Home().c_str(), 1);
    std::vector<ProgramRun> runs(kInstances);
    std::vector<std::thread> threads;
    for (int instance = 0; instance < kInstances; ++instance)
        threads.emplace_back([&, instance] {
            const std::string own = folder.backend.path("run" + std::to_string(instance));
            runs[instance] = RunProgram({folder.Program(), "--page-script=" + own + "/script.jsonl"}, own,
                                        "/dev/null", folder.WorkingDirectory());
        });
    for (std::thread& thread : threads)
        thread.join();
    setenv("HOME", savedHome.c_str(), 1);
    for (const ProgramRun& run : runs)
        ASSERT_EQ(run.exitCode, 0) << run.err;

    // Only the first ten problems are printed, since a torn log can produce hundreds.
    const std::vector<std::string> problems = c.problems(c.read(folder), expected);
    std::string first;
    for (size_t i = 0; i < problems.size() && i < 10; ++i)
        first += problems[i] + "\n";
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems, the first:\n" << first;
}

// The name generator makes the two cases appear as ConsoleLog and DebugLog in test names.
INSTANTIATE_TEST_SUITE_P(
    Logs, WinkestrixSharedLog,
    ::testing::Values(
        SharedLogCase{"ConsoleLog", [](const WinkestrixFolder& f) { return f.ConsoleLog(); }, ConsoleRecord,
                      ConsoleLogProblems},
        SharedLogCase{"DebugLog", [](const WinkestrixFolder& f) { return f.DebugLog(); }, LibraryLine,
                      DebugLogProblems}),
    [](const ::testing::TestParamInfo<SharedLogCase>& info) { return std::string(info.param.name); });

}  // namespace
