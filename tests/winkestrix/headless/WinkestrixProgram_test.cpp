// The headless Windows program end to end, in both message-loop modes: the program
// run with page-driver scripts and the fake backend.

#include "WinkestrixFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <set>

namespace {

// Added to the switches only when the parameter is true.
const char kLoopSwitch[] = "--multi-threaded-message-loop";

// Every test runs with the library's UI thread on the main thread, and beside it.
class WinkestrixProgram : public ::testing::TestWithParam<bool> {
protected:
    // For example, with the parameter true, Switches({"--x"}) gives {"--x", kLoopSwitch}; with it
    // false, only {"--x"}.
    std::vector<std::string> Switches(std::vector<std::string> more = {}) const
    {
        if (GetParam())
            more.push_back(kLoopSwitch);
        return more;
    }
    PageRun Play(const std::string& script, std::vector<std::string> more = {})
    {
        return folder.Play(script, Switches(std::move(more)));
    }
    static std::string Contents(const Json::Value& load) { return load["content"].asString(); }

    WinkestrixFolder folder;
};

// False runs without the loop switch (named LibraryLoop), and true runs with it (named OwnLoop).
INSTANTIATE_TEST_SUITE_P(LoopModes, WinkestrixProgram, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OwnLoop" : "LibraryLoop"; });

TEST_P(WinkestrixProgram, EmptyInputShowsTheMainWindowStartsTheBackendAndEnds)
{
    const PageRun run = Play("");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.allJson);
    const auto windows = run.Of("ui", "window");
    // Exactly two window events: the main window being created, then closed when the empty script
    // runs out.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0]["event"].asString(), "created");
    EXPECT_EQ(windows[0]["class"].asString(), "morvel-kestrix");
    EXPECT_EQ(windows[0]["title"].asString(), " ");
    EXPECT_EQ(windows[0]["width"].asInt(), 800);
    EXPECT_EQ(windows[0]["height"].asInt(), 684);
    EXPECT_EQ(windows[1]["event"].asString(), "closed");
    const auto loads = run.Of("ui", "load");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0]["url"].asString(), "file://" + folder.Page());

    // The backend records each request it receives. A single "exit" shows it was started, told to
    // end, and asked nothing else.
    EXPECT_EQ(folder.backend.requests(), "exit\n") << "the backend was started and told to end";
    const std::string log = folder.DebugLog();
    // The logged setting must follow the switch: 1 with it, 0 without it.
    EXPECT_NE(log.find(std::string("settings: multi_threaded_message_loop=") + (GetParam() ? "1" : "0")),
              std::string::npos);
    EXPECT_NE(log.find("shutdown"), std::string::npos);
}

TEST_P(WinkestrixProgram, ASwitchNothingReadsIsNamedAndTheProgramRunsOn)
{
    // The switch name is one the program does not know. It is named on standard error, yet the run
    // still exits 0 and opens its window.
    const PageRun run = Play("", {"--upload-adress=http://127.0.0.1:1/"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("unknown switch --upload-adress"), std::string::npos) << run.err;
    EXPECT_EQ(run.Of("ui", "window").size(), 2u) << "the main window opened and closed";
}

TEST_P(WinkestrixProgram, AppCallsAnswerAsThePageSeesThem)
{
    // The answers are expected in script order. An empty or numeric message is refused; setting a
    // callback twice under one name leaves a single registration, so the first removal succeeds
    // and the second finds nothing. A set without a function is refused, and openWindow does not
    // exist on the page object.
    const PageRun run = Play(Script({
        R"({"call":"sendMessage","args":[""]})",
        R"({"call":"sendMessage","args":[3]})",
        R"({"call":"setMessageCallback","args":["netcheck",{"$function":"first"}]})",
        R"({"call":"setMessageCallback","args":["netcheck",{"$function":"second"}]})",
        R"({"call":"removeMessageCallback","args":["netcheck"]})",
        R"({"call":"removeMessageCallback","args":["netcheck"]})",
        R"({"call":"setMessageCallback","args":["netcheck"]})",
        R"({"call":"openWindow","args":[]})",
    }));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Only lines answering a call are gathered. JsonCpp's FastWriter ends its output with a
    // newline, which is why the expected results end in "\n".
    std::vector<std::string> answers;
    for (const Json::Value& line : run.lines)
        if (line.isMember("result") || line.isMember("exception"))
            answers.push_back(line.isMember("result") ? "result " + Json::FastWriter().write(line["result"])
                                                      : "exception " + line["exception"].asString());
    EXPECT_EQ(answers, (std::vector<std::string>{
                           "exception Invalid method arguments",
                           "exception Invalid method arguments",
                           "result {\"$undefined\":true}\n",
                           "result {\"$undefined\":true}\n",
                           "result true\n",
                           "result false\n",
                           "exception Invalid method arguments",
                           "exception TypeError: app.openWindow is not a function",
                       }));
}

// The results, in order: the first set, the removal after the crash (false, since the reloaded
// page holds nothing), the new set, and its removal (true).
TEST_P(WinkestrixProgram, AfterACrashTheStartPageReloadsWithoutItsOldCallbacks)
{
    const PageRun run = Play(Script({
        R"({"call":"setMessageCallback","args":["netcheck",{"$function":"f"}]})",
        R"({"event":"crash"})",
        R"({"call":"removeMessageCallback","args":["netcheck"]})",
        R"({"call":"setMessageCallback","args":["netcheck",{"$function":"f"}]})",
        R"({"call":"removeMessageCallback","args":["netcheck"]})",
    }));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto loads = run.Of("ui", "load");
    ASSERT_EQ(loads.size(), 2u) << "the start page loads again";
    EXPECT_EQ(loads[1]["url"].asString(), "file://" + folder.Page());
    const auto results = run.With("result");
    ASSERT_EQ(results.size(), 4u);
    EXPECT_FALSE(results[1]["result"].asBool()) << "the old page's callback went with it";
    EXPECT_TRUE(results[3]["result"].asBool()) << "the new page registers its own";
    EXPECT_NE(folder.DebugLog().find("renderer of browser 1 crashed"), std::string::npos);
}

TEST_P(WinkestrixProgram, TitlesConsoleMessagesAndLoadErrors)
{
    // The log already holds a line, so the check below shows records being appended after it
    // rather than replacing it.
    std::ofstream(folder.WorkingDirectory() + "/console.log", std::ios::binary) << "earlier\r\n";
    const PageRun run = Play(Script({
        R"({"event":"title","title":"Morvel \u00e9 page"})",
        R"({"event":"console","message":"first","source":"file:///index.html","line":12})",
        R"({"event":"console","message":"second <b>","source":"app.js","line":0})",
        R"({"event":"load","url":"http://nowhere.invalid/a?b=<c>&d","code":-105,"text":"net::ERR_NAME_NOT_RESOLVED"})",
        R"({"event":"load","url":"spotify:track:1"})",
        R"({"event":"load","url":"http://aborted.invalid/","code":-3,"text":"net::ERR_ABORTED"})",
    }));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto titles = run.Of("ui", "title");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]["class"].asString(), "morvel-kestrix");
    EXPECT_EQ(titles[0]["title"].asString(), "Morvel \xC3\xA9 page");

    EXPECT_EQ(folder.ConsoleLog(), "earlier\r\n"
                                   "Message: first\r\nSource: file:///index.html\r\nLine: 12\r\n-----------------------\r\n"
                                   "Message: second <b>\r\nSource: app.js\r\nLine: 0\r\n-----------------------\r\n");

    std::vector<std::string> pages;
    for (const Json::Value& load : run.Of("ui", "load"))
        if (load.isMember("content"))
            pages.push_back(Contents(load));
    // Of the three loads, only the unresolved address (-105) gets a generated page. The aborted
    // one (-3) shows nothing, and the spotify address goes to the shell. The page escapes <, > and
    // & in the URL.
    ASSERT_EQ(pages.size(), 1u) << "only the unresolved address shows the error page";
    EXPECT_EQ(pages[0], "<html><body><h2>Failed to load URL http://nowhere.invalid/a?b=&lt;c&gt;&amp;d with error "
                        "net::ERR_NAME_NOT_RESOLVED (-105).</h2></body></html>");
    const auto shell = run.Of("ui", "shell");
    ASSERT_EQ(shell.size(), 1u) << "the system gets the spotify address";
    EXPECT_EQ(shell[0]["file"].asString(), "spotify:track:1");
}

// 20 MiB is 20 × 1024 × 1024 = 20971520 bytes. A request for exactly that is granted; one byte
// more is refused.
TEST_P(WinkestrixProgram, SpaceIsConsumedOnlyOutsideEditableFieldsAndQuotaStopsAt20MiB)
{
    const PageRun run = Play(Script({
        R"({"event":"key","code":32,"editable":false})",
        R"({"event":"key","code":32,"editable":true})",
        R"({"event":"key","code":65,"editable":false})",
        R"({"event":"quota","bytes":20971520})",
        R"({"event":"quota","bytes":20971521})",
        R"({"event":"contextMenu"})",
    }));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto keys = run.Of("ui", "key");
    ASSERT_EQ(keys.size(), 3u);
    // Space (code 32) is consumed only when the focus is not in an editable field. Another key
    // (code 65) is never consumed.
    EXPECT_TRUE(keys[0]["consumed"].asBool());
    EXPECT_FALSE(keys[1]["consumed"].asBool());
    EXPECT_FALSE(keys[2]["consumed"].asBool());
    const auto quotas = run.Of("ui", "quota");
    ASSERT_EQ(quotas.size(), 2u);
    EXPECT_TRUE(quotas[0]["granted"].asBool());
    EXPECT_FALSE(quotas[1]["granted"].asBool());
    ASSERT_EQ(run.Of("ui", "contextMenu").size(), 1u);
    EXPECT_EQ(run.Of("ui", "contextMenu")[0]["items"].asInt(), 0) << "no context menu is ever shown";
}

TEST_P(WinkestrixProgram, CommandsComeOnlyFromTheProgramsOwnPage)
{
    // Browser 2 is the popup the script opens. The main browser first sits on the start page, then
    // leaves it for another site, then comes back with a query and a fragment.
    std::string script = Script({
        R"({"event":"geolocation"})",
        R"({"call":"sendMessage","args":["netcheck"]})",
        R"({"event":"popup","url":"http://popup.invalid/"})",
        R"({"call":"sendMessage","args":["netcheck"],"browser":2})",
        R"({"event":"geolocation","browser":2})",
        R"({"event":"closeWindow","browser":2})",
        R"({"event":"load","url":"http://elsewhere.invalid/page"})",
        R"({"call":"sendMessage","args":["morvcmd"]})",
        R"({"event":"geolocation"})",
        "PAGE_AGAIN",
        R"({"call":"sendMessage","args":["currentversion"]})",
    });
    // The start page's path is known only once the folder exists, so it replaces the placeholder
    // here. The 10 is the length of "PAGE_AGAIN".
    const std::string again = R"({"event":"load","url":"file://)" + folder.Page() + R"(?x=1#top"})";
    script.replace(script.find("PAGE_AGAIN"), 10, again);
    const PageRun run = Play(script);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto popups = run.Of("ui", "popup");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]["browser"].asInt(), 2);
    const auto geolocation = run.Of("ui", "geolocation");
    // Geolocation is allowed only for the main browser while it shows the start page: once before
    // the popup, once from the popup, and once after leaving for another site.
    ASSERT_EQ(geolocation.size(), 3u);
    EXPECT_TRUE(geolocation[0]["allowed"].asBool()) << "the own page";
    EXPECT_FALSE(geolocation[1]["allowed"].asBool()) << "a popup";
    EXPECT_FALSE(geolocation[2]["allowed"].asBool()) << "another page in the main frame";
    const auto windows = run.Of("ui", "window");
    // Entries 0 and 1 are the two creations, so entry 2 is the popup closing while the main window
    // stays open.
    ASSERT_GE(windows.size(), 3u);
    EXPECT_EQ(windows[2]["event"].asString(), "closed") << "the popup closed, the program went on";
    EXPECT_EQ(windows[2]["class"].asString(), "CefBrowserWindow");

    // With no dispatcher yet every command is refused, but only those from elsewhere
    // are refused by the handler itself, and logged.
    const std::string log = folder.DebugLog();
    // The first netcheck is refused, but not by the handler, so it leaves no log line. The popup's
    // netcheck and the morvcmd sent from the other site are logged, the latter with the address
    // shown.
    EXPECT_EQ(log.find("winkestrix: refused message netcheck from browser 1"), std::string::npos);
    EXPECT_NE(log.find("winkestrix: refused message netcheck from browser 2"), std::string::npos);
    EXPECT_NE(log.find("winkestrix: refused message morvcmd from browser 1 showing http://elsewhere.invalid/page"),
              std::string::npos);
    EXPECT_EQ(log.find("winkestrix: refused message currentversion"), std::string::npos)
        << "the start page again, with a query and a fragment";
}

TEST_P(WinkestrixProgram, DownloadsLandInTheDocumentsFolderUnderTheirLastNameAndReplaceNothing)
{
    // There are four boxes for three downloads; the first has an empty name. "../report.pdf" keeps
    // only its last name, and because report.pdf already exists it becomes "report (1).pdf". ".."
    // leaves no name and is saved as "download".
    const PageRun run = Play(Script({
        R"({"event":"command","id":32001})",
        R"({"event":"download","name":"report.pdf","data":"first"})",
        R"({"event":"download","name":"../report.pdf","data":"second"})",
        R"({"event":"download","name":"..","data":"third"})",
    }));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string documents = folder.Home() + "/Documents";
    EXPECT_EQ(ReadWhole(documents + "/report.pdf"), "first");
    EXPECT_EQ(ReadWhole(documents + "/report (1).pdf"), "second");
    EXPECT_EQ(ReadWhole(documents + "/download"), "third");
    // A name climbing out with ".." must not land one folder up, in the home itself.
    EXPECT_FALSE(std::filesystem::exists(folder.Home() + "/report.pdf"));
    const auto boxes = run.Of("ui", "messagebox");
    ASSERT_EQ(boxes.size(), 4u);
    for (const auto& box : boxes)
        EXPECT_EQ(box["caption"].asString(), "File Download");
    EXPECT_EQ(boxes[0]["text"].asString(), "File \"\" downloaded successfully.");
    EXPECT_EQ(boxes[1]["text"].asString(), "File \"" + documents + "/report.pdf\" downloaded successfully.");
    EXPECT_EQ(boxes[2]["text"].asString(), "File \"" + documents + "/report (1).pdf\" downloaded successfully.");
    const auto dialogs = run.Of("ui", "dialog");
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[1]["path"].asString(), documents + "/report (1).pdf") << "the save dialog proposes it";
}

// Two windows of one user saving report.pdf again and again, at the same time: each
// download takes a name of its own, holds its own data, and its box names it.
TEST_P(WinkestrixProgram, TwoWindowsSavingUnderOneNameKeepEveryDownloadAndNameEachInItsBox)
{
    // Both runs get folder's home as HOME, since RunAsIs passes HOME as it stands. Both therefore
    // save into one Documents folder. Each data string starts with its own folder's home, so every
    // file shows which run wrote it.
    constexpr int kDownloads = 30;
    WinkestrixFolder other;
    std::vector<std::future<ProgramRun>> runs;
    {
        const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", folder.Home().c_str(), 1);
        for (WinkestrixFolder* window : {&folder, &other}) {
            std::string script;
            for (int k = 0; k < kDownloads; ++k)
                script += R"({"event":"download","name":"report.pdf","data":")" + window->Home() + " " +
                          std::to_string(k) + "\"}\n";
            // Each script waits until all 30 of its boxes have shown before it ends, so every
            // download has been answered.
            script += R"({"waitFor":"ui:messagebox","count":)" + std::to_string(kDownloads) + "}\n";
            // The arguments are built on this thread. The build writes each script into its own
            // folder, so only the program runs run at the same time.
            runs.push_back(std::async(std::launch::async, [window, args = window->ScriptArguments(script, Switches())] {
                return window->RunAsIs(args);
            }));
        }
        for (std::future<ProgramRun>& run : runs)
            run.wait();
        setenv("HOME", savedHome.c_str(), 1);
    }

    const std::string documents = folder.Home() + "/Documents";
    std::set<std::string> told;
    // runs[0] belongs to folder and runs[1] to other, in the order the loop above started them.
    for (std::size_t window = 0; window < runs.size(); ++window) {
        const PageRun run = ParsePageRun(runs[window].get());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string data = (window == 0 ? folder : other).Home();
        const auto boxes = run.Of("ui", "messagebox");
        ASSERT_EQ(boxes.size(), static_cast<std::size_t>(kDownloads));
        const std::string before = "File \"", after = "\" downloaded successfully.";
        for (int k = 0; k < kDownloads; ++k) {
            const std::string text = boxes[k]["text"].asString();
            ASSERT_GT(text.size(), before.size() + after.size()) << text;
            ASSERT_EQ(text.substr(text.size() - after.size()), after) << text;
            // The path lies between the fixed opening and ending. For example, "File \"D/report
            // (3).pdf\" downloaded successfully." gives "D/report (3).pdf".
            const std::string path = text.substr(before.size(), text.size() - before.size() - after.size());
            EXPECT_EQ(std::filesystem::path(path).parent_path(), documents) << text;
            // Box k must name the file holding download k's data, so each box matches its own
            // download even while the two runs race.
            EXPECT_EQ(ReadWhole(path), data + " " + std::to_string(k)) << path;
            told.insert(path);
        }
    }
    // 60 distinct paths named, and 60 entries in the folder: no two downloads shared a file and
    // nothing else was left behind.
    EXPECT_EQ(told.size(), 2u * kDownloads) << "every box names a file of its own";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(documents), std::filesystem::directory_iterator()),
              2 * kDownloads);
}

// Names as a page may give them: bytes past a NUL, the longest a file name takes, longer.
TEST_P(WinkestrixProgram, DownloadNamesAreSavedWholeCleanedOrCutAndTheBoxSaysSo)
{
    const std::string documents = folder.Home() + "/Documents";
    std::filesystem::create_directories(documents);
    // An existing "report" would be overwritten if the name were cut at its NUL. Instead, the NUL
    // becomes '_'.
    std::ofstream(documents + "/report") << "kept";
    // 251 characters plus ".pdf" make 255, the longest name, which is kept whole. 296 plus ".pdf"
    // make 300; these are cut to 251 'y' characters with ".pdf" kept, and the box adds a sentence
    // saying so.
    const std::string longest(251, 'x'), longer(296, 'y');
    const PageRun run = Play(R"({"event":"download","name":"report\u0000.pdf","data":"after a nul"})"
                             "\n"
                             R"({"event":"download","name":")" + longest + R"(.pdf","data":"longest"})"
                             "\n"
                             R"({"event":"download","name":")" + longer + R"(.pdf","data":"longer"})"
                             "\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadWhole(documents + "/report"), "kept");
    EXPECT_EQ(ReadWhole(documents + "/report_.pdf"), "after a nul");
    EXPECT_EQ(ReadWhole(documents + "/" + longest + ".pdf"), "longest");
    EXPECT_EQ(ReadWhole(documents + "/" + longer.substr(0, 251) + ".pdf"), "longer");
    const auto boxes = run.Of("ui", "messagebox");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0]["text"].asString(), "File \"" + documents + "/report_.pdf\" downloaded successfully.");
    EXPECT_EQ(boxes[1]["text"].asString(), "File \"" + documents + "/" + longest + ".pdf\" downloaded successfully.");
    EXPECT_EQ(boxes[2]["text"].asString(), "File \"" + documents + "/" + longer.substr(0, 251) +
                                               ".pdf\" downloaded successfully. Its name was shortened to fit the "
                                               "file-name limit.");
}

TEST_P(WinkestrixProgram, AFailedDownloadIsShown)
{
    // A plain file sits where the Documents folder belongs, so the folder cannot be made. The box
    // then names the download as given rather than a path.
    std::ofstream(folder.Home() + "/Documents") << "a file where the folder belongs";
    const PageRun run = Play(Script({R"({"event":"download","name":"report.pdf","data":"lost"})"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto boxes = run.Of("ui", "messagebox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["caption"].asString(), "File Download");
    EXPECT_EQ(boxes[0]["text"].asString(), "File \"report.pdf\" could not be downloaded.");

    // The box shows the whole name, a NUL in it cleaned.
    const PageRun nul = Play(Script({R"({"event":"download","name":"report\u0000.pdf","data":"lost"})"}));
    const auto nulBoxes = nul.Of("ui", "messagebox");
    ASSERT_EQ(nulBoxes.size(), 1u);
    EXPECT_EQ(nulBoxes[0]["text"].asString(), "File \"report_.pdf\" could not be downloaded.");
}

// A download past the file-size limit (`ulimit -f`) fails as on a full disk: the
// program goes on, says which file and why, and keeps nothing of it.
TEST_P(WinkestrixProgram, ADownloadPastTheFileSizeLimitFailsByNameAndLeavesNothing)
{
    PageRun run;
    {
        // The 16 KiB limit is in force only within this block. The first download's 64 KiB passes
        // it; the second's four bytes do not.
        const CFileSizeLimit limit(16 * 1024);
        run = Play(R"({"event":"download","name":"report.pdf","data":")" + std::string(64 * 1024, 'x') + "\"}\n" +
                   R"({"event":"download","name":"small.pdf","data":"fits"})" + "\n");
    }
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. The run must
    // not end that way.
    EXPECT_FALSE(run.endedBySignal);
    const std::string documents = folder.Home() + "/Documents";
    const auto downloads = run.Of("ui", "download");
    ASSERT_EQ(downloads.size(), 2u);
    // "File too large" is the system's text for EFBIG. The error names the full path the program
    // tried to write.
    EXPECT_EQ(downloads[0]["error"].asString(), "cannot write " + documents + "/report.pdf: File too large");
    const auto boxes = run.Of("ui", "messagebox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]["text"].asString(), "File \"report.pdf\" could not be downloaded.");
    EXPECT_EQ(boxes[1]["text"].asString(), "File \"" + documents + "/small.pdf\" downloaded successfully.");
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(documents))
        left.insert(entry.path().filename().string());
    // Only small.pdf remains, so the partly written report.pdf was removed.
    EXPECT_EQ(left, std::set<std::string>{"small.pdf"});
}

TEST_P(WinkestrixProgram, ZoomAndTheDemonstrationPages)
{
    const PageRun run = Play(Script({
        R"({"event":"command","id":32777})",
        R"({"event":"command","id":32778})",
        R"({"event":"command","id":32779})",
        R"({"event":"command","id":32760})",
        R"({"event":"command","id":32763})",
        R"({"event":"command","id":32765})",
        R"({"event":"command","id":32770})",
        R"({"event":"command","id":32774})",
        R"({"event":"command","id":32764})",
    }));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<double> zooms;
    for (const auto& zoom : run.Of("ui", "zoom"))
        zooms.push_back(zoom["level"].asDouble());
    // The nine commands produce three zoom events, at levels 0.5, 0 and 0.
    EXPECT_EQ(zooms, (std::vector<double>{0.5, 0.0, 0.0}));

    std::vector<std::pair<std::string, std::string>> pages;
    for (const auto& load : run.Of("ui", "load"))
        if (load.isMember("content"))
            pages.emplace_back(load["url"].asString(), Contents(load));
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[0].first, "http://demo.morvel.invalid/getsource");
    // The source page escapes the test page's markup. The page's own "&amp;" therefore shows as
    // "&amp;amp;".
    EXPECT_EQ(pages[0].second, std::string("<html><body>Source:<pre>&lt;html&gt;&lt;head&gt;&lt;title&gt;Test page"
                                           "&lt;/title&gt;&lt;/head&gt;&lt;body&gt;&lt;b&gt;Morvel&lt;/b&gt; "
                                           "&amp;amp; scans&lt;/body&gt;&lt;/html&gt;</pre></body></html>"));
    EXPECT_EQ(pages[1].first, "http://demo.morvel.invalid/request");
    // An rfind from position 0 that returns 0 means the text starts with the URL and method lines.
    EXPECT_EQ(pages[1].second.rfind("URL: http://demo.morvel.invalid/request\nMethod: POST", 0), 0u);
    EXPECT_NE(pages[1].second.find("\n\tX-My-Header: My Header Value"), std::string::npos);
    EXPECT_NE(pages[1].second.find("\n\tBytes: arg1=val1&arg2=val2"), std::string::npos);
    EXPECT_NE(pages[2].second.find("<title>Local Storage</title>"), std::string::npos);
    EXPECT_NE(pages[3].second.find("<title>XMLHttpRequest</title>"), std::string::npos);
    EXPECT_NE(pages[4].second.find("<title>Dialog Test</title>"), std::string::npos);
}

TEST_P(WinkestrixProgram, ThePageClosingItselfEndsTheProgram)
{
    const PageRun run = Play(Script({R"({"event":"scriptClose"})"}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The page closing itself closes the main window and sends the backend its exit, as when a
    // script ends.
    EXPECT_EQ(run.Of("ui", "window").back()["event"].asString(), "closed");
    EXPECT_EQ(folder.backend.requests(), "exit\n");
}

TEST_P(WinkestrixProgram, BadLinesAndUnmetWaitsEndWithStatus2)
{
    // Each bad line is reported under its line number, and the script goes on to the next one. Any
    // such error makes the exit status 2.
    const PageRun bad = Play(Script({"not json", R"({"event":"nosuchevent"})", R"({"event":"key","code":"x"})",
                                     R"({"event":"title","browser":99})"}));
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.Texts("error"),
              (std::vector<std::string>{"line 1: not JSON", "line 2: nosuchevent: unknown event",
                                        "line 3: key: \"code\" is not a key code",
                                        "line 4: title: no such browser or window"}));
    EXPECT_EQ(bad.Of("ui", "window").back()["event"].asString(), "closed") << "the window still closed";

    // A wait for an event that never comes ends after 0.2 seconds as an error.
    const PageRun waited = Play(Script({R"({"waitFor":"never","timeout":0.2})"}));
    EXPECT_EQ(waited.exitCode, 2);
    ASSERT_EQ(waited.With("error").size(), 1u);
    EXPECT_NE(waited.With("error")[0]["error"].asString().find("timed out"), std::string::npos);
}

TEST(WinkestrixStart, ASubProcessEndsAtOnceWritingNothing)
{
    WinkestrixFolder folder;
    // Started with a --type switch, the program behaves as a subprocess: status 0, no output, no
    // debug.log, no backend.
    const PageRun run = folder.Run({folder.Program(), "--type=renderer", "--lang=en"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_TRUE(run.err.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.backend.resource_folder() + "/debug.log"));
    EXPECT_TRUE(folder.backend.requests().empty()) << "no backend";
}

TEST(WinkestrixStart, WindowsOlderThanXpServicePack3GetsTheVersionBox)
{
    struct Case {
        const char* version;
        int exitCode;
    };
    // Versions below 5.1.3 are refused with status 1, the one box and no window. "5.1.2" is read
    // as its three numbers, and "6" as one.
    for (const Case& c : {Case{"5.1.2.0", 1}, Case{"5.0.4.0", 1}, Case{"5.1.2", 1}, Case{"5.1.3.0", 0},
                          Case{"6.0.0.0", 0}, Case{"6", 0}, Case{"", 0}}) {
        WinkestrixFolder folder;
        // The variable is set only around this run and removed right after, so later cases and
        // tests run without it.
        setenv("MORVEL_WINDOWS_VERSION", c.version, 1);
        const PageRun run = folder.Play("");
        unsetenv("MORVEL_WINDOWS_VERSION");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.version;
        const auto boxes = run.Of("ui", "messagebox");
        if (c.exitCode == 1) {
            ASSERT_EQ(boxes.size(), 1u) << c.version;
            EXPECT_EQ(boxes[0]["caption"].asString(), "Morvel Kestrix 4");
            EXPECT_EQ(boxes[0]["text"].asString(),
                      "Sorry, to run this software you must have at least Windows XP, Service Pack 3");
            EXPECT_TRUE(run.Of("ui", "window").empty()) << c.version;
        } else {
            EXPECT_TRUE(boxes.empty()) << c.version;
            EXPECT_EQ(run.Of("ui", "window").size(), 2u) << c.version;
        }
    }
}

TEST(WinkestrixStart, AWindowsVersionThatDoesNotReadWholeIsRefusedNamingIt)
{
    // Each read by a reader that stops at a stray character, or wraps, as some version.
    const char* const refused[] = {"-1", "0x5", "99999999999999999999", "5.1.2 ", "5.1.2x", "5,1", " 5.1.3",
                                   "5..1", "5.1.", "5.1.3.0.1", "4294967296.0", "5.1.65536", "five"};
    for (const char* version : refused) {
        WinkestrixFolder folder;
        setenv("MORVEL_WINDOWS_VERSION", version, 1);
        const PageRun run = folder.Play("");
        unsetenv("MORVEL_WINDOWS_VERSION");
        EXPECT_EQ(run.exitCode, 64) << version;
        EXPECT_NE(run.err.find(std::string("MORVEL_WINDOWS_VERSION takes a Windows version of one to four numbers "
                                           "joined by dots such as 5.1.3.0, not \"") +
                               version + "\""),
                  std::string::npos)
            << run.err;
        // An unreadable version stops the program before any output line, even before the version
        // box.
        EXPECT_TRUE(run.lines.empty()) << version << ": no version box, no window";
        EXPECT_TRUE(folder.backend.requests().empty()) << version << ": no backend";
    }
}

TEST(WinkestrixStart, AScriptThatCannotBeReadEndsWith64)
{
    WinkestrixFolder folder;
    // A missing file and a folder (the home) both fail to read as a script, so each ends with 64
    // and names the path.
    for (const std::string& script : {folder.backend.path("missing.jsonl"), folder.Home()}) {
        const PageRun run = folder.Run({folder.Program(), "--page-script=" + script});
        EXPECT_EQ(run.exitCode, 64) << script;
        EXPECT_TRUE(run.lines.empty()) << script;
        EXPECT_NE(run.err.find("cannot read the page script " + script), std::string::npos) << run.err;
    }
}

}  // namespace
