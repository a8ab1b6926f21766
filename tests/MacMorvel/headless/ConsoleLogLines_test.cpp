// console.log is written by the main thread, the stitch thread and every other
// instance on the same bundle at once: each of its lines must stay whole.

#include <gtest/gtest.h>

#include <json/json.h>

#include <map>
#include <cctype>
#include <sstream>
#include <thread>

#include "HeadlessRun.h"
#include "ScanSet.h"

namespace {

// Empty indentation writes the value on a single line, which the script needs because it reads one
// JSON value per line.
std::string ScriptLine(const Json::Value& line)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, line) + "\n";
}

// Every tenth one longer than any stdio or pipe buffer, where a line splits first.
std::string AlertMessage(int writer, int i)
{
    std::string text = "alert-" + std::to_string(writer) + "-" + std::to_string(i) + "-";
    // Every tenth alert gets 70000 letters; the others get 20 + i % 100 of them, so i = 7 gives 27
    // copies of 'h'. The "alert-writer-i-" prefix keeps each message distinct for counting.
    text.append(i % 10 == 0 ? 70000 : 20 + i % 100, static_cast<char>('a' + i % 26));
    return text;
}

// Numbering from "from" keeps the messages of later rounds different from those of earlier ones.
std::string Alerts(int writer, int from, int count)
{
    std::string script;
    for (int i = from; i < from + count; ++i) {
        Json::Value line;
        line["event"] = "alert";
        line["message"] = AlertMessage(writer, i);
        script += ScriptLine(line);
    }
    return script;
}

std::string Stitch(const std::vector<std::string>& scans)
{
    Json::Value line;
    line["call"] = "sendMessage";
    line["args"].append("morvstitch");
    Json::Value paths(Json::arrayValue);
    for (const std::string& scan : scans)
        paths.append(scan.substr(1));  // the page's paths lack the leading slash
    line["args"].append(paths);
    return ScriptLine(line);
}

// The where member counts only callbacks with true under "1". Each round waits for round + 1 of
// them in all, so it waits for its own stitch beyond the ones already done.
std::string WaitForFinalStitch(int count)
{
    return R"({"waitFor":"morvStitchCallback","count":)" + std::to_string(count) +
           R"(,"where":{"1":true},"timeout":300})" + "\n";
}

// Each instance gets its own folder and script but the same bundle root, so all of them write to
// one console.log.
ProgramRun PlayIn(const MacMorvelBundle& bundle, const std::string& name, const std::string& script)
{
    const std::string folder = bundle.Path(name);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/script.jsonl", std::ios::binary) << script;
    return RunProgram({MACMORVEL_PROGRAM, "--bundle", bundle.Root(), "--script", folder + "/script.jsonl", "--set",
                       std::string("interpreter=") + FAKE_BACKEND_PROGRAM},
                      folder);
}

// Where the engine's time stamps "[hh:mm:ss] " stand in the line, and their lengths.
std::vector<std::pair<size_t, size_t>> StampsIn(const std::string& line)
{
    // Holds only when every one of the count characters from "at" lies inside the line and is a
    // digit.
    const auto digits = [&line](size_t at, size_t count) {
        for (size_t i = at; i < at + count; ++i)
            if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i])))
                return false;
        return true;
    };
    std::vector<std::pair<size_t, size_t>> stamps;
    // Every '[' is tried, so a stamp is found wherever a line's text has been joined into it.
    for (size_t at = line.find('['); at != std::string::npos; at = line.find('[', at + 1)) {
        size_t hours = 0;
        while (digits(at + 1 + hours, 1))
            ++hours;
        const size_t colon = at + 1 + hours;
        // Matches "[hh:mm:ss] " with at least two hour digits. For "[12:34:56] x", at = 0 and
        // colon = 3, which gives length 11, the whole stamp with its space.
        if (hours >= 2 && line.compare(colon, 1, ":") == 0 && digits(colon + 1, 2) &&
            line.compare(colon + 3, 1, ":") == 0 && digits(colon + 4, 2) && line.compare(colon + 6, 2, "] ") == 0)
            stamps.emplace_back(at, colon + 8 - at);
    }
    return stamps;
}

// What a whole console.log holds: each alert given, on a line of its own, once; the
// engine's time stamps only at the start of a line, each followed by the engine's
// text. Returns the problems found.
std::vector<std::string> LogProblems(const std::string& log, std::map<std::string, int> alerts)
{
    static const std::string alertPrefix = "runJavaScriptAlertPanelWithMessage: ";
    std::vector<std::string> problems;
    const auto problem = [&problems](const std::string& what, const std::string& line) {
        problems.push_back(what + ": " + line.substr(0, 160) + (line.size() > 160 ? "..." : ""));
    };
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // A stamp past position 0 means two lines ran together; a line that is only a stamp means
        // its text went elsewhere.
        for (const auto& [at, length] : StampsIn(line))
            if (at != 0 || line.size() == length)
                problem("a time stamp apart from its text", line);
        const size_t at = line.find(alertPrefix);
        // Without the prefix, any "alert-" here is a piece of an alert that broke away from its
        // line.
        if (at == std::string::npos) {
            if (line.find("alert-") != std::string::npos)
                problem("an alert's text on a line of another", line);
            continue;
        }
        // The text after the prefix has to equal a whole expected message. The map is a copy, so
        // these counts stay local.
        auto alert = alerts.find(line.substr(at + alertPrefix.size()));
        if (at != 0 || alert == alerts.end())
            problem("an alert line not whole", line);
        else
            --alert->second;
    }
    // A count still at 1 means the alert never appeared whole; a negative count means it appeared
    // more than once.
    for (const auto& [text, left] : alerts)
        if (left != 0)
            problem("an alert not on a line of its own exactly once", text);
    return problems;
}

std::string Listed(const std::vector<std::string>& problems)
{
    std::string text;
    // At most ten problems are listed, which keeps the failure message readable.
    for (size_t i = 0; i < problems.size() && i < 10; ++i)
        text += problems[i] + "\n";
    return text;
}

struct SharedLogCase {
    const char* name;
    int instances;
    int stitches;  // by each instance, each beside a stream of alerts
    int alertsEach;
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const SharedLogCase& c, std::ostream* out) { *out << c.name; }

class MacMorvelConsoleLog : public ::testing::TestWithParam<SharedLogCase> {};

TEST_P(MacMorvelConsoleLog, EveryLineIsWholeWhateverWritesItAtOnce)
{
    const SharedLogCase& c = GetParam();
    MacMorvelBundle bundle;
    std::vector<std::string> scans;
    if (c.stitches > 0) {
        scangen::ScanSetOptions options;
        options.pieces = 3;
        options.seed = 11;
        scans = scangen::MakeScanSet(bundle.Path("scans"), options).PiecePaths();
    }
    std::map<std::string, int> alerts;
    std::vector<std::string> scripts;
    for (int instance = 0; instance < c.instances; ++instance) {
        std::string script;
        // At least one round, so the no-stitch case still writes its alerts. perRound is whole
        // division: 4000 / 8 = 500, 1000 / 2 = 500, 600 / 1 = 600.
        const int rounds = std::max(c.stitches, 1);
        const int perRound = c.alertsEach / rounds;
        for (int round = 0; round < rounds; ++round) {
            if (c.stitches > 0)
                script += Stitch(scans);
            script += Alerts(instance, round * perRound, perRound);
            if (c.stitches > 0)
                script += WaitForFinalStitch(round + 1);
        }
        // The expected set counts exactly the rounds * perRound alerts the script holds, with any
        // remainder of the division dropped on both sides.
        for (int i = 0; i < rounds * perRound; ++i)
            ++alerts[AlertMessage(instance, i)];
        scripts.push_back(script);
    }

    std::vector<ProgramRun> runs(c.instances);
    std::vector<std::thread> threads;
    for (int instance = 0; instance < c.instances; ++instance)
        threads.emplace_back([&, instance] {
            runs[instance] = PlayIn(bundle, "run" + std::to_string(instance), scripts[instance]);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const ProgramRun& run : runs)
        ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::string log = bundle.ConsoleLog();
    if (c.stitches > 0) {
        // Without a logged stitch the stitch thread never wrote, and the checks below would prove
        // nothing about it.
        ASSERT_NE(log.find("] [ Rendering result ]"), std::string::npos) << "no stitch was logged";
    }
    const std::vector<std::string> problems = LogProblems(log, alerts);
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems, the first:\n" << Listed(problems);
}

// The last argument names each instantiation after its case.
INSTANTIATE_TEST_SUITE_P(
    Writers, MacMorvelConsoleLog,
    ::testing::Values(SharedLogCase{"ThreeInstancesOnOneBundle", 3, 0, 600},
                      SharedLogCase{"TheStitchThreadBesideABusyPage", 1, 8, 4000},
                      SharedLogCase{"TwoInstancesEachStitching", 2, 2, 1000}),
    [](const ::testing::TestParamInfo<SharedLogCase>& info) { return std::string(info.param.name); });

}  // namespace
