// What reaches the headless Windows program only from its own page: a frame at another
// address inside that page runs no command, starts no program and takes no callback,
// while frames that show the program's page go on working.

#include "LoginScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// The foreign frame is both named and loaded at this address, so every refusal logged for it can
// be found by searching for this one text.
const std::string kForeign = "https://other.example/f";

// Builds a script line saying that the named frame has now loaded the given address. The tests
// load the foreign frame at kForeign and the own frame at the program's page.
std::string FrameLoad(const std::string& frame, const std::string& url)
{
    Json::Value line;
    line["event"] = "load";
    line["frame"] = frame;
    line["url"] = url;
    return CompactJson(line) + "\n";
}

// The script line that drops the page's callback for a command, in the same one-line JSON form
// that the other helpers write.
std::string Remove(const std::string& name)
{
    Json::Value line;
    line["call"] = "removeMessageCallback";
    line["args"].append(name);
    return CompactJson(line) + "\n";
}

// The foreign frame makes seven attempts: it listens for r, runs a backend line, launches,
// installs, removes a callback and listens twice under the page's callback names. Each of the
// seven must be refused.
TEST(WinkestrixPageBoundaries, AFrameAtAnotherAddressInsideTheOwnPageIsRefusedEverything)
{
    // The program script only creates the mark file. If the mark exists afterwards, some refused
    // line still started it.
    WinkestrixFolder folder;
    // A program the frame would have started: it leaves a mark.
    const std::string program = folder.backend.path("program.sh");
    const std::string mark = folder.backend.path("started");
    // The shell script is written first and chmod 0755 follows. Without the execute bit the
    // program could not start even if the frame were obeyed, and the check on the mark would then
    // prove nothing.
    std::ofstream(program) << "#!/bin/sh\ntouch '" << mark << "'\n";
    chmod(program.c_str(), 0755);
    // The token reaches only the page's own morvsharefacebook callback. If the foreign Remove or
    // Listen had taken over that callback, the token would arrive under "stolen" instead.
    const std::string token = "EAAtoken1234567";

    // FromFrame stamps each of the seven lines with the foreign frame, giving the seven refusals
    // counted at the end.
    const std::string foreign =
        FromFrame(kForeign, Listen("r") + Send("morvcmd", Strings({"r", "hello"})) +
                                Send("morvlaunch", Strings({program})) + Send("morvinstallupdate", Strings({program})) +
                                Remove("morvsharefacebook") + Listen("morvsharefacebook", "stolen") +
                                Listen("currentversion", "stolen"));
    const std::string own = FromFrame("own", Listen("currentversion") + Send("currentversion"));
    // The order matters. The page registers its share callback before the foreign frame tries to
    // remove or replace it, and the own frame's version question is awaited before the login
    // delivers the token.
    const PageRun run = folder.Play(Listen("morvsharefacebook") + FrameLoad(kForeign, kForeign) + foreign +
                                        FrameLoad("own", folder.Page()) + own + Wait("currentversion") +
                                        Send("morvsharefacebook") +
                                        LoginLoad(kFacebookRedirect + "#access_token=" + token) +
                                        Wait("morvsharefacebook"),
                                    kTestHosts);
    EXPECT_EQ(run.exitCode, 0) << run.err;

    // "hello" would appear among the backend's requests only if the frame's morvcmd line had been
    // passed on.
    EXPECT_EQ(folder.backend.requests().find("hello"), std::string::npos) << "the frame's backend line ran";
    EXPECT_TRUE(run.ArgsOf("r").empty());
    EXPECT_TRUE(run.ArgsOf("stolen").empty()) << "the frame took a callback of the page";
    // A shell line would mean the frame's morvlaunch or morvinstallupdate had opened something.
    EXPECT_TRUE(run.Of("ui", "shell").empty());
    EXPECT_FALSE(std::filesystem::exists(mark)) << "the frame started a program";

    // Exactly one share reply shows that the page's callback survived the frame's Remove and its
    // Listen under the same name.
    const std::vector<Json::Value> shares = Replies(run, "morvsharefacebook");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0][0].asString(), token) << "the page's own callback gets its token";
    EXPECT_EQ(Replies(run, "currentversion").size(), 1u) << "a frame of the own page is answered";

    // Each refusal is logged, naming the frame.
    std::istringstream log(folder.DebugLog());
    // A line counts when it holds both "refused" and the foreign address. The seven framed lines
    // give 7.
    int refusals = 0;
    for (std::string line; std::getline(log, line);)
        refusals += line.find("refused") != std::string::npos && line.find(kForeign) != std::string::npos;
    EXPECT_EQ(refusals, 7) << folder.DebugLog();
}

// Only the last two lines must produce error texts. The cancel, the abandon and the install of a
// missing file are accepted commands that simply do nothing here.
TEST(WinkestrixPageBoundaries, OnlyWhatWasRefusedIsReportedAsRefused)
{
    WinkestrixFolder folder;
    const PageRun run =
        folder.Play(Send("morvstitchcancel") + Send("morvabandonfacebook") +
                    Send("morvinstallupdate", Strings({folder.backend.path("missing.exe")})) + Send("bogus") +
                    // A popup, even of the program's page, is not the program's browser.
                    R"({"event":"popup","url":")" + folder.Page() + "\"}\n" +
                    R"({"call":"sendMessage","browser":2,"args":["netcheck",[]]})" "\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The popup is browser 2, so its netcheck is refused even though it shows the program's page.
    // "bogus" from the main browser 1 is refused as an unknown name.
    EXPECT_EQ(run.Texts("error"), (std::vector<std::string>{"refused message bogus from browser 1",
                                                            "refused message netcheck from browser 2"}));
}

// After the login the token is placed into every channel the program could echo: launch addresses,
// an install path, a message name, a download name, a console message, a title and a frame
// address. ExpectNowhereButInReplies then checks that it shows up only in the page's replies.
TEST(WinkestrixPageBoundaries, AfterALoginNoLineOrLogButThePagesAnswerShowsTheToken)
{
    WinkestrixFolder folder;
    const std::string token = "EAAsecret2468";
    const std::string withToken = "https://share.example/post?access_token=" + token;
    const std::string pageAt = "https://site.example/callback#access_token=" + token;
    const PageRun run = folder.Play(
        Listen("morvsharefacebook") + Send("morvsharefacebook") +
            LoginLoad(kFacebookRedirect + "#access_token=" + token) + Wait("morvsharefacebook") +
            Send("morvlaunch", Strings({withToken})) + Send("morvlaunch", Strings({"https://share.example/" + token})) +
            Send("morvinstallupdate", Strings({folder.backend.path(token + ".exe")})) + Send(token) +
            R"({"event":"download","name":"photo-)" + token + R"(.jpg","data":"x"})" "\n" +
            R"({"event":"console","message":"seen )" + token + R"(","source":")" + pageAt + R"(","line":1})" "\n" +
            R"({"event":"title","title":"Hello )" + token + R"("})" "\n" + FrameLoad("", pageAt) +
            Send("currentversion"),
        kTestHosts);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(Replies(run, "morvsharefacebook").size(), 1u);
    EXPECT_EQ(Replies(run, "morvsharefacebook")[0][0].asString(), token);
    // Two shell lines come from the two morvlaunch calls. The install of the token-named path,
    // which does not exist, opens nothing.
    EXPECT_EQ(run.Of("ui", "shell").size(), 2u);
    EXPECT_EQ(run.Of("ui", "messagebox").size(), 1u) << "the download's box";
    // The debug log keeps the callback address but replaces the token after access_token= with
    // ***.
    EXPECT_NE(folder.DebugLog().find("https://site.example/callback#access_token=***"), std::string::npos)
        << folder.DebugLog();
    EXPECT_NE(folder.ConsoleLog().find("seen ***"), std::string::npos) << folder.ConsoleLog();
    ExpectNowhereButInReplies(run, folder, token);
}

}  // namespace
