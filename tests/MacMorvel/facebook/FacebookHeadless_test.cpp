// The headless MacMorvel end to end: login-window navigations from the page-driver
// script, the login window's ui lines, the page's answers, the token hidden.

#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "RecordingHttpServer.h"
#include "RunProgram.h"
#include "fakebackend/FakeBackendFolder.h"

namespace {

// This token differs from the fixture's, so the searches of the whole output match only what these
// scripts put in.
const std::string kSecret = "EAAB-headless-secret-31";
const std::string kWeb = "https://web.example";

TEST(FacebookHeadless, PlaysTheLoginWindowAndNeverShowsTheToken)
{
    FakeBackendFolder backend(FakeLayout::Mac);
    std::ofstream(backend.path("Info.json")) << R"({"CFBundleVersion": "1.2.3"})";
    std::filesystem::create_directories(backend.resource_folder() + "/html");
    std::ofstream(backend.resource_folder() + "/html/index.html") << "<title>Morvel page</title>";
    std::ofstream(backend.resource_folder() + "/strings.json") << R"({"Facebook_Status": "Connecting"})";
    const std::string script =
        R"({"call":"sendMessage","args":["morvsharefacebook",[]]}
{"event":"login.serverRedirect","url":")" + kWeb + "/connect/login_success.html#access_token=" + kSecret + R"("}
{"call":"sendMessage","args":["morvlogoutfacebook",[]]}
{"event":"login.willCloseFrame","url":")" + kWeb + R"(/login.php"}
{"call":"sendMessage","args":["morvsharefacebook",[]]}
{"event":"login.userClose"}
{"event":"login.finishLoad","url":""}
)";
    std::ofstream(backend.path("script.jsonl")) << script;
    // The program runs as a child in the bundle folder, with the fake backend as its interpreter
    // and the web and mobile bases replaced by fixed hosts.
    const ProgramRun run = RunProgram({MACMORVEL_PROGRAM, "--bundle", backend.path(""), "--script",
                                       backend.path("script.jsonl"), "--set",
                                       std::string("interpreter=") + FAKE_BACKEND_PROGRAM, "--set",
                                       "facebookWebBase=" + kWeb, "--set", "facebookMobileBase=https://m.example"},
                                      backend.path(""));

    // Every stdout line must parse as JSON. Lines are sorted by their ui, page and error members,
    // and one line can land in more than one list.
    std::vector<std::string> loginWindow, answers, errors;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) {
        Json::Value value;
        std::istringstream in(line);
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &value, nullptr)) << line;
        // Each entry takes the same "action url" form as FacebookFixture::LoginWindowActions.
        if (value["ui"] == "loginWindow")
            loginWindow.push_back(value["action"].asString() + (value.isMember("url") ? " " + value["url"].asString() : ""));
        // The default StreamWriterBuilder indents with tabs and newlines, hence the expected
        // "[\n\t..." text below.
        if (value["page"] == "morvShareFacebookCallback")
            answers.push_back(Json::writeString(Json::StreamWriterBuilder(), value["args"]));
        if (value.isMember("error"))
            errors.push_back(value["error"].asString());
    }
    // Both shares load this same dialog address.
    const std::string dialog = "load " + kWeb + "/dialog/oauth?response_type=token&display=popup&scope=publish_actions"
                               "&client_id=311546072203915&redirect_uri=" + kWeb + "/connect/login_success.html";
    // There are three open-to-close rounds: share, logout, share. The logout address shows the
    // token masked as ***.
    EXPECT_EQ(loginWindow, (std::vector<std::string>{
                               "open", "label", dialog, "center", "close",
                               "open", "label",
                               "load https://m.example/logout.php?confirm=1&access_token=***&next=" + kWeb + "/login.php",
                               "center", "close",
                               "open", "label", dialog, "center", "close"}));
    // The first share is answered with the token. The logout and the user-closed share are
    // answered with an empty array.
    EXPECT_EQ(answers, (std::vector<std::string>{"[\n\t\"" + kSecret + "\"\n]", "[]", "[]"}));
    EXPECT_EQ(errors, std::vector<std::string>{"line 7: no login window is open"});
    // Only the page's answer carries it.
    EXPECT_EQ(run.out.find(kSecret), run.out.rfind(kSecret));
    // The program writes its console log into the resource folder.
    const std::string console = ReadWhole(backend.resource_folder() + "/console.log");
    // The console names the callback with the token masked, and neither the console nor stderr
    // holds the raw token.
    EXPECT_NE(console.find("JS morvShareFacebookCallback (token=***)"), std::string::npos) << console;
    EXPECT_EQ(console.find(kSecret), std::string::npos) << console;
    EXPECT_EQ(run.err.find(kSecret), std::string::npos) << run.err;
}

// A bundle with the page in `backend`, a login that gives the token, then `uploads`
// (script lines), with the photo posts aimed at `server`.
ProgramRun RunUploads(FakeBackendFolder& backend, const CRecordingHttpServer& server, const std::string& uploads)
{
    // The script opens with a share and its token redirect, so the uploads run logged in. uploads
    // must end each of its lines with a newline, as UploadLine does.
    std::ofstream(backend.path("Info.json")) << R"({"CFBundleVersion": "1.2.3"})";
    std::filesystem::create_directories(backend.resource_folder() + "/html");
    std::ofstream(backend.resource_folder() + "/html/index.html") << "<title>Morvel page</title>";
    std::ofstream(backend.path("script.jsonl"))
        << R"({"call":"sendMessage","args":["morvsharefacebook",[]]}
{"event":"login.serverRedirect","url":")" + server.BaseAddress() + "/connect/login_success.html#access_token=" +
               kSecret + "\"}\n" + uploads;
    // Photo posts go to facebookGraphBase, set here to the recording server, which also serves as
    // the web base.
    return RunProgram({MACMORVEL_PROGRAM, "--bundle", backend.path(""), "--script", backend.path("script.jsonl"),
                       "--set", std::string("interpreter=") + FAKE_BACKEND_PROGRAM, "--set",
                       "facebookWebBase=" + server.BaseAddress(), "--set", "facebookGraphBase=" + server.BaseAddress()},
                      backend.path(""));
}

// The arguments of each final upload answer the page got, as JSON texts.
std::vector<std::string> FinalUploadAnswers(const std::string& out)
{
    // A progress call is final when its third argument is true. Written compactly, a final answer
    // reads like [0,"",true].
    std::vector<std::string> finals;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        Json::Value value;
        std::istringstream in(line);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &value, nullptr)) << line;
        if (value["page"] == "morvFacebookProgress" && value["args"][2].asBool()) {
            Json::StreamWriterBuilder compact;
            compact["indentation"] = "";
            finals.push_back(Json::writeString(compact, value["args"]));
        }
    }
    return finals;
}

// Builds one compact script line that ends in a newline. jsoncpp writes object members sorted by
// key, so "args" comes before "call".
std::string UploadLine(const std::vector<std::string>& paths)
{
    Json::Value line;
    line["call"] = "sendMessage";
    line["args"].append("morvuploadfacebook");
    Json::Value files(Json::arrayValue);
    for (const std::string& path : paths)
        files.append(path);
    line["args"].append(files);
    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    return Json::writeString(compact, line) + "\n";
}

// The upload is the script's last line. An exit code of 0 and a final answer show that the program
// waits for the upload before it ends.
TEST(FacebookHeadless, AnUploadOnTheScriptsLastLineIsWaitedForAndAnswered)
{
    CRecordingHttpServer server;
    FakeBackendFolder backend(FakeLayout::Mac);
    const std::string first = backend.path("one.jpg"), second = backend.path("two.jpg");
    std::ofstream(first) << "first picture";
    std::ofstream(second) << "second picture";
    const ProgramRun run = RunUploads(backend, server, UploadLine({first, second}));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<RecordedRequest> posts = server.Requests();
    // There is one post per file, in the order the files were listed.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_NE(posts[0].body.find("first picture"), std::string::npos);
    EXPECT_NE(posts[1].body.find("second picture"), std::string::npos);
    // There is exactly one final answer, and it has no fourth argument because both files were
    // posted.
    EXPECT_EQ(FinalUploadAnswers(run.out), std::vector<std::string>{"[0,\"\",true]"});
}

// The page waits for an answer to each upload it asked for: three uploads, two at once
// (both posting together, one post slow), then one, answer three times.
TEST(FacebookHeadless, EveryUploadIsAnsweredAlsoWhenOneStartsWhileAnotherRuns)
{
    // The first /me/photos post is answered after 1000 ms and the next at once, so the first
    // upload is still running while the second posts.
    CRecordingHttpServer server(R"({"routes":{"/me/photos":[{"delayMs":1000,"status":200},{"status":200}]}})");
    FakeBackendFolder backend(FakeLayout::Mac);
    const std::string one = backend.path("one.jpg"), gone = backend.path("gone.jpg"), two = backend.path("two.jpg"),
                      three = backend.path("three.jpg");
    for (const std::string& path : {one, two, three})
        std::ofstream(path) << "picture " << path;
    // This script line waits until the page has had the given count of final progress calls. The
    // "2}\n" and "3}\n" that follow close it.
    const std::string waitForFinals = R"({"waitFor":"morvFacebookProgress","where":{"2":true},"count":)";
    const ProgramRun run = RunUploads(backend, server,
                                      UploadLine({one, gone}) + UploadLine({two}) + waitForFinals + "2}\n" +
                                          UploadLine({three}) + waitForFinals + "3}\n");
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    // The three posts are one, two and three. gone.jpg was never written, so it is never posted.
    EXPECT_EQ(server.Requests().size(), 3u);
    std::vector<std::string> finals = FinalUploadAnswers(run.out);
    std::sort(finals.begin(), finals.end());
    // The two overlapping uploads can answer in either order, so the answers are sorted before
    // comparing. Only the first upload's answer names gone.jpg.
    EXPECT_EQ(finals, (std::vector<std::string>{"[0,\"\",true,[\"" + gone + "\"]]", "[0,\"\",true]", "[0,\"\",true]"}));
}

}  // namespace
