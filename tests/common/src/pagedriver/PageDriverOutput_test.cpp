/*
 * Checks the driver's output and the script player. Each message is written as one compact JSON
 * object per line, and an optional mask rewrites every line except calls into the page. What was
 * sent is counted for the waits: matched by name and by argument or field values, and keeping long
 * texts only as digests. The script tests feed PlayScript a text stream and an acting callback,
 * then check which lines were acted on, which errors were written with their line numbers, and the
 * outcome flags. The end-of-script wait and how its length is read are checked last.
 */
#include "JsonText.h"
#include "PageDriverOutput.h"
#include "PageDriverScript.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <fcntl.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "MadeTextStream.h"
#include "TempFolder.h"

using namespace pagedriver;
using namespace std::chrono_literals;

namespace {

// Output into a temporary file, read back as lines.
struct CapturedOutput {
    // The temporary file is removed when closed; file is declared before out so that it is opened
    // by the time out is built with it.
    std::FILE* file = std::tmpfile();
    PageDriverOutput out{file};
    ~CapturedOutput() { std::fclose(file); }
    // Flushes first so that lines still in stdio's buffer are in the file, then splits from the
    // start at '\n'. A last piece with no newline is kept as a line too.
    std::vector<std::string> Lines()
    {
        std::fflush(file);
        std::rewind(file);
        std::vector<std::string> lines;
        std::string line;
        for (int c; (c = std::fgetc(file)) != EOF;) {
            if (c != '\n') {
                line += static_cast<char>(c);
                continue;
            }
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty())
            lines.push_back(line);
        // Going back to the end lets later writes through the same FILE continue after what was
        // read, since stdio needs a seek between reading and writing.
        std::fseek(file, 0, SEEK_END);
        return lines;
    }
};

}  // namespace

TEST(PageDriverOutput, WritesOneJsonObjectALine)
{
    CapturedOutput captured;
    Json::Value args(Json::arrayValue);
    args.append(100);
    args.append(true);
    args.append("/tmp/Stitch a-b.jpg");
    args.append(Json::Value());
    captured.out.Page("morvStitchCallback", args);
    Json::Value fields;
    fields["title"] = "Morvel";
    // The "ui" field does not reach the output, whose "ui" member is the kind given to Ui; only
    // "title" follows it.
    fields["ui"] = "ignored";
    captured.out.Ui("title", fields);
    captured.out.Stdout("Key: hello, value: fake\nbackend");
    // The invalid byte is replaced, as JsonText's tests show for quoting.
    captured.out.Error("bad \xFF");
    Json::Value result(Json::objectValue);
    result["$undefined"] = true;
    captured.out.Result(result);
    captured.out.Exception("Invalid method arguments");
    EXPECT_EQ(captured.Lines(),
              (std::vector<std::string>{
                  R"({"page":"morvStitchCallback","args":[100,true,"/tmp/Stitch a-b.jpg",null]})",
                  R"({"ui":"title","title":"Morvel"})",
                  R"({"stdout":"Key: hello, value: fake\nbackend"})",
                  "{\"error\":\"bad \xEF\xBF\xBD\"}",
                  R"({"result":{"$undefined":true}})",
                  R"({"exception":"Invalid method arguments"})",
              }));
    // Page lines are counted by the function name, Ui lines by "ui:" plus the kind, so "title"
    // alone counts nothing.
    EXPECT_EQ(captured.out.Count("morvStitchCallback"), 1);
    EXPECT_EQ(captured.out.Count("ui:title"), 1);
    EXPECT_EQ(captured.out.Count("title"), 0);
}

TEST(PageDriverOutput, EveryLineButTheCallsIntoThePagePassesTheMask)
{
    CapturedOutput captured;
    // The mask replaces every "s3cret" in a finished line with "***".
    captured.out.SetLineMask([](std::string line) {
        for (std::size_t at = line.find("s3cret"); at != std::string::npos; at = line.find("s3cret"))
            line.replace(at, 6, "***");
        return line;
    });
    Json::Value args(Json::arrayValue);
    args.append("s3cret");
    // The page call keeps its text unmasked, while every other kind below is masked.
    captured.out.Page("onLogin", args);
    Json::Value fields;
    fields["file"] = "https://x/?t=s3cret";
    captured.out.Ui("shell", fields);
    captured.out.Stdout("s3cret");
    captured.out.Error("refused s3cret");
    captured.out.Result(args);
    captured.out.Exception("s3cret");
    EXPECT_EQ(captured.Lines(), (std::vector<std::string>{
                                    R"({"page":"onLogin","args":["s3cret"]})",
                                    R"({"ui":"shell","file":"https://x/?t=***"})",
                                    R"({"stdout":"***"})",
                                    R"({"error":"refused ***"})",
                                    R"({"result":["***"]})",
                                    R"({"exception":"***"})",
                                }));
    // The count is made from the unmasked fields, so a wait given the original value still
    // matches.
    EXPECT_EQ(captured.out.Count("ui:shell", fields), 1) << "waits see what the program showed";
}

// The macOS program sets its mask once its plain output is already being caught on
// another thread; the race shows under the thread sanitizer.
TEST(PageDriverOutput, AMaskSetWhileAnotherThreadWritesTakesOverWholeLines)
{
    CapturedOutput captured;
    std::atomic<bool> masked{false};
    std::thread writer([&] {
        // Writes at least 2000 lines and goes on until the mask is set, then writes one more line
        // that must already be masked.
        for (int i = 0; i < 2000 || !masked; ++i)
            captured.out.Stdout("s3cret");
        captured.out.Stdout("s3cret");
    });
    captured.out.SetLineMask([](const std::string& line) { return line == R"({"stdout":"s3cret"})" ? std::string(R"({"stdout":"***"})") : line; });
    masked = true;
    writer.join();
    const std::vector<std::string> lines = captured.Lines();
    ASSERT_FALSE(lines.empty());
    // Every line is either wholly unmasked or wholly masked, never a mix or a torn line.
    for (const std::string& line : lines)
        EXPECT_TRUE(line == R"({"stdout":"s3cret"})" || line == R"({"stdout":"***"})") << line;
    EXPECT_EQ(lines.back(), R"({"stdout":"***"})") << "a line written after the mask was set passes it";
}

TEST(PageDriverOutput, CountsOnlyWhatMatchesWhereItIsGiven)
{
    CapturedOutput captured;
    Json::Value where;
    // Sends a page call whose argument 0 is the progress and argument 1 says whether it finished.
    auto page = [&](int progress, bool finished) {
        Json::Value args(Json::arrayValue);
        args.append(progress);
        args.append(finished);
        captured.out.Page("morvStitchCallback", args);
    };
    Json::Value fields;
    fields["opened"] = true;
    captured.out.Ui("open", fields);
    page(10, false);
    page(50, false);
    Json::Value reply(Json::arrayValue);
    reply.append("morvstitch");
    reply.append(Json::Value(Json::arrayValue));
    reply[1].append(100);
    reply[1].append(true);
    captured.out.Page("reply", reply);

    struct Case {
        const char* name;
        const char* where;
        int count;
    };
    // Keys are argument positions as text, and a null where matches everything. 50.0 matches the
    // sent 50, while a missing position or a non-numeric key matches nothing. A nested object
    // matches items of a list argument, and a text argument has no items to match.
    const Case cases[] = {
        {"morvStitchCallback", "null", 2},
        {"morvStitchCallback", R"({"1":false})", 2},
        {"morvStitchCallback", R"({"1":true})", 0},
        {"morvStitchCallback", R"({"0":50.0,"1":false})", 1},
        {"morvStitchCallback", R"({"2":null})", 0},   // no such argument
        {"morvStitchCallback", R"({"one":false})", 0},
        {"ui:open", R"({"opened":true})", 1},
        {"ui:open", R"({"0":true})", 0},
        {"reply", R"({"1":{"1":true}})", 1},  // an item of a list argument
        {"reply", R"({"1":{"0":100,"1":true}})", 1},
        {"reply", R"({"1":{"1":false}})", 0},
        {"reply", R"({"1":{"2":true}})", 0},
        {"reply", R"({"0":{"0":"m"}})", 0},  // a text has no items
    };
    for (const Case& c : cases) {
        std::istringstream text(c.where);
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &where, nullptr)) << c.where;
        EXPECT_EQ(captured.out.Count(c.name, where), c.count) << c.name << " " << c.where;
    }

    // A wait for the final answer ends when it comes, from another thread.
    std::istringstream text(R"({"1":true})");
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &where, nullptr));
    std::thread later([&] { page(100, true); });
    // Only the call made from the other thread has argument 1 true, so the wait ends when that
    // line is sent.
    EXPECT_TRUE(captured.out.WaitFor("morvStitchCallback", 1, 30s, where));
    later.join();
    // There is only one matching line, so asking for two times out after 10 ms.
    EXPECT_FALSE(captured.out.WaitFor("morvStitchCallback", 2, 10ms, where));
}

// A long text is written whole and matched by its whole value, but kept for the waits
// only as its digest: a script of long texts holds none of them.
TEST(PageDriverOutput, ALongTextIsMatchedWholeButKeptAsItsDigest)
{
    CapturedOutput captured;
    // One byte past the kept length, so these texts are kept as digests; second differs from first
    // only in its middle byte.
    const std::string first(kLongestKeptText + 1, 'a');
    std::string second = first;
    second[kLongestKeptText / 2] = 'b';
    int number = 0;
    for (const std::string& text : {first, second}) {
        Json::Value args(Json::arrayValue);
        args.append(text);
        args.append(++number);
        captured.out.Page("f", args);
    }
    Json::Value fields;
    fields["title"] = first;
    captured.out.Ui("title", fields);
    const auto lines = captured.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // The long lines are compared with EXPECT_TRUE so that a failure does not print a million
    // bytes.
    EXPECT_TRUE(lines[0] == R"({"page":"f","args":[")" + first + R"(",1]})");
    EXPECT_TRUE(lines[2] == R"({"ui":"title","title":")" + first + R"("})");

    const auto where = [](const char* name, const Json::Value& value) {
        Json::Value where;
        where[name] = value;
        return where;
    };
    // The digests tell first and second apart, and neither matches a text one byte shorter or a
    // text of only the kept length.
    EXPECT_EQ(captured.out.Count("f", where("0", first)), 1);
    EXPECT_EQ(captured.out.Count("f", where("0", second)), 1);
    EXPECT_EQ(captured.out.Count("f", where("0", first.substr(1))), 0);
    EXPECT_EQ(captured.out.Count("f", where("0", std::string(kLongestKeptText, 'a'))), 0);
    EXPECT_EQ(captured.out.Count("f", where("1", 2)), 1);
    EXPECT_EQ(captured.out.Count("ui:title", where("title", first)), 1);
    EXPECT_TRUE(captured.out.WaitFor("ui:title", 1, 10ms, where("title", first)));

    // What is kept of a text: the text itself up to the length kept, past it no more than
    // a few dozen bytes.
    const std::string kept(kLongestKeptText, 'a');
    // A text of exactly the kept length is kept as it is; one byte more turns it into an object of
    // under 100 compact bytes.
    EXPECT_EQ(KeptForWaits(Json::Value(kept)), Json::Value(kept));
    const Json::Value digest = KeptForWaits(Json::Value(first));
    ASSERT_TRUE(digest.isObject());
    EXPECT_LT(CompactJson(digest).size(), 100u);
    // KeptForWaits also reaches into an object's members.
    EXPECT_EQ(KeptForWaits(where("title", first))["title"], digest);
}

TEST(PageDriverOutput, LinesFromManyThreadsStayWholeAndCount)
{
    CapturedOutput captured;
    std::vector<std::thread> threads;
    // Four threads of 250 lines each make the 1000 lines checked below.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            Json::Value args(Json::arrayValue);
            args.append(std::string(200, 'x'));
            for (int i = 0; i < 250; ++i)
                captured.out.Page("f", args);
        });
    // The wait starts before the joins, so the count must reach 1000 while the writers may still
    // be running.
    EXPECT_TRUE(captured.out.WaitFor("f", 1000, 30s));
    for (auto& thread : threads)
        thread.join();
    const auto lines = captured.Lines();
    ASSERT_EQ(lines.size(), 1000u);
    for (const std::string& line : lines)
        ASSERT_EQ(line, R"({"page":"f","args":[")" + std::string(200, 'x') + R"("]})");
    // No 1001st line was counted.
    EXPECT_FALSE(captured.out.WaitFor("f", 1001, 10ms));
}

TEST(PageDriverScript, ActsLineByLineReportsBadLinesAndStopsAtAnUnmetWait)
{
    CapturedOutput captured;
    // The script numbers as follows: 1 call, 2 blank, 3 not JSON, 4 sleep ending in \r\n, 5 event,
    // 6 a met wait, 7 an unmet wait, 8 an event after it.
    std::istringstream script(
        "{\"call\":\"sendMessage\",\"args\":[\"a\"]}\n"
        "\n"
        "not json\n"
        "{\"sleep\":1}\r\n"
        "{\"event\":\"title\",\"title\":\"x\"}\n"
        "{\"waitFor\":\"answer\",\"count\":1,\"timeout\":30}\n"
        "{\"waitFor\":\"never\",\"timeout\":0.05}\n"
        "{\"event\":\"notReached\"}\n");
    std::vector<std::string> acted;
    std::vector<std::thread> answering;
    ScriptOutcome outcome;
    // Only call and event lines reach the callback; sleeps and waits are handled by PlayScript.
    PlayScript(script, captured.out, [&](const Line& line) {
        if (const auto* call = std::get_if<CallLine>(&line)) {
            acted.push_back("call " + call->function);
            // The answer comes later, from another thread.
            answering.emplace_back([&] { captured.out.Page("answer", Json::Value(Json::arrayValue)); });
        } else {
            acted.push_back("event " + std::get<EventLine>(line).name);
        }
        return ActOutcome::Acted();
    }, outcome);
    for (auto& thread : answering)
        thread.join();
    EXPECT_TRUE(outcome.badLines);
    EXPECT_TRUE(outcome.timedOut);
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(acted, (std::vector<std::string>{"call sendMessage", "event title"}));
    const auto lines = captured.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // The answer races the report of line 3; the wait comes after both.
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.begin() + 2),
              (std::set<std::string>{R"({"error":"line 3: not JSON"})", R"({"page":"answer","args":[]})"}));
    // The timeout report gives the line, the name waited for, and how many of the count were seen.
    EXPECT_EQ(lines[2], R"x({"error":"line 7: timed out waiting for never (0 of 1)"})x");
}

TEST(PageDriverScript, CleanScriptHasNoComplaints)
{
    CapturedOutput captured;
    // The last line has no newline and is still acted on.
    std::istringstream script("{\"event\":\"a\"}\n{\"event\":\"b\"}");
    int acted = 0;
    ScriptOutcome outcome;
    PlayScript(script, captured.out, [&](const Line&) {
        ++acted;
        return ActOutcome::Acted();
    }, outcome);
    EXPECT_TRUE(outcome.ended);
    EXPECT_FALSE(outcome.badLines);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(acted, 2);
    EXPECT_TRUE(captured.Lines().empty());
}

// A line the program refuses is reported where it stands in the script; only a line
// that is itself wrong counts as a bad line.
TEST(PageDriverScript, RefusalsAndBadLinesCarryTheirLineNumberAndOnlyBadLinesCount)
{
    struct Case {
        ActOutcome::Kind kind;
        bool bad;
    };
    // A refusal is reported but is not a bad line; only BadLine sets badLines, and Acted writes
    // nothing.
    const Case cases[] = {
        {ActOutcome::Kind::Acted, false},
        {ActOutcome::Kind::Refused, false},
        {ActOutcome::Kind::BadLine, true},
    };
    for (const Case& c : cases) {
        CapturedOutput captured;
        std::istringstream script("\n{\"event\":\"first\"}\n\n{\"event\":\"second\"}\n");
        ScriptOutcome outcome;
        PlayScript(script, captured.out, [&](const Line& line) {
            const std::string name = std::get<EventLine>(line).name;
            return name == "second" ? ActOutcome{c.kind, "what " + name + " got"} : ActOutcome::Acted();
        }, outcome);
        EXPECT_EQ(outcome.badLines, c.bad);
        EXPECT_TRUE(outcome.ended);
        const auto lines = captured.Lines();
        if (c.kind == ActOutcome::Kind::Acted) {
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{R"({"error":"line 4: what second got"})"});
        }
    }
}

// A line past the cap is refused by its number, unread, and the script goes on; a line
// of the cap is read as any other.
TEST(PageDriverScript, ALineOverTheCapIsRefusedAndTheNextOneActedOn)
{
    const std::string head = R"({"event":"title","title":")";
    // With run at atCap, head, the run and the closing two bytes make exactly kMaxScriptLineBytes;
    // atCap + 1 is one byte over.
    const std::size_t atCap = kMaxScriptLineBytes - head.size() - 2;
    for (const std::size_t run : {atCap, atCap + 1}) {
        SCOPED_TRACE(run);
        CapturedOutput captured;
        MadeTextStream script("{\"event\":\"first\"}\n" + head, 'x', run, "\"}\n{\"event\":\"next\"}\n");
        std::vector<std::string> acted;
        ScriptOutcome outcome;
        PlayScript(script, captured.out, [&](Line&& line) {
            const EventLine& event = std::get<EventLine>(line);
            acted.push_back(event.name + " " + std::to_string(event.fields.get("title", "").asString().size()));
            return ActOutcome::Acted();
        }, outcome);
        EXPECT_TRUE(outcome.ended);
        if (run == atCap) {
            EXPECT_EQ(acted, (std::vector<std::string>{"first 0", "title " + std::to_string(run), "next 0"}));
            EXPECT_TRUE(captured.Lines().empty());
            EXPECT_FALSE(outcome.badLines);
        } else {
            EXPECT_EQ(acted, (std::vector<std::string>{"first 0", "next 0"}));
            EXPECT_EQ(captured.Lines(), std::vector<std::string>{R"({"error":"line 2: longer than 16777216 bytes"})"});
            EXPECT_TRUE(outcome.badLines);
        }
    }
}

TEST(PageDriverScript, AScriptIsAFileThatNoStartedProgramInherits)
{
    CTempFolder folder;
    std::string error;
    // A folder gets its own message, while a missing file only has to give some error.
    EXPECT_EQ(OpenScriptFile(folder.Path(""), error), nullptr);
    EXPECT_EQ(error, "it is a folder");
    EXPECT_EQ(OpenScriptFile(folder.Path("missing.jsonl"), error), nullptr);
    EXPECT_FALSE(error.empty());

    std::ofstream(folder.Path("script.jsonl")) << "{\"sleep\":1}\nsecond\n";
    const std::unique_ptr<std::istream> script = OpenScriptFile(folder.Path("script.jsonl"), error);
    ASSERT_NE(script, nullptr) << error;
    std::string first, second;
    std::getline(*script, first);
    std::getline(*script, second);
    EXPECT_EQ(first, "{\"sleep\":1}");
    EXPECT_EQ(second, "second");
    int descriptors = 0;
    // Looks through the process's open descriptors for the ones pointing at the script. The
    // error_code keeps read_symlink from throwing on an entry that goes away while being read.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path(), ec) != folder.Path("script.jsonl"))
            continue;
        ++descriptors;
        const int flags = fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
        EXPECT_TRUE(flags & FD_CLOEXEC);
    }
    // Exactly one descriptor is open on the script, and it carries FD_CLOEXEC.
    EXPECT_EQ(descriptors, 1);
}

TEST(PageDriverScript, TheEndWaitsForRunningCommandsAndNamesThoseLeft)
{
    CapturedOutput captured;
    std::atomic<int> asked{0};
    // Runs for three looks, then ends.
    EXPECT_TRUE(WaitForRunningCommands(captured.out, [&] {
        return ++asked <= 3 ? std::vector<std::string>{"morvstitch"} : std::vector<std::string>{};
    }, 30s));
    // The wait kept asking until the list came back empty, and wrote nothing.
    EXPECT_GT(asked, 3);
    EXPECT_TRUE(captured.Lines().empty());

    // A list that never empties makes the wait give up after 50 ms and name what still runs,
    // joined by ", ".
    EXPECT_FALSE(WaitForRunningCommands(captured.out, [] {
        return std::vector<std::string>{"morvstitch", "update check"};
    }, 50ms));
    EXPECT_EQ(captured.Lines(), std::vector<std::string>{R"({"error":"the script has ended, and after 50 ms these )"
                                                         R"(still run: morvstitch, update check; the window closes"})"});
}

TEST(PageDriverScript, TheEndWaitIsGivenInSecondsOrIsTheDefault)
{
    // The wait is given as text in seconds: "2.5" gives 2500 ms, and "0" is allowed.
    EXPECT_EQ(ScriptEndWait("2.5"), 2500ms);
    EXPECT_EQ(ScriptEndWait("0"), 0ms);
    // Empty, unreadable, negative, huge, unit-suffixed or NaN texts all fall back to
    // kDefaultScriptEndWait.
    for (const char* other : {"", "soon", "-1", "1e9", "3s", "nan"})
        EXPECT_EQ(ScriptEndWait(other), kDefaultScriptEndWait) << other;
}
