// What only the program's own page reaches in the headless MacMorvel, and what never
// shows the login's token: frames at other addresses get no `app`, the page's answers
// go only to the program's page, and every line and log but the page's own answer
// hides the token.

#include <gtest/gtest.h>

#include <json/json.h>

#include "HeadlessRun.h"

namespace {

// The login value every test looks for in the output; only the page's own share answer may carry
// it.
const std::string kToken = "EAAB-page-secret-77";
const std::string kWeb = "https://web.example";
// Sets the login's web base to kWeb, the same base LoginRedirect builds its address on, so that
// redirect ends the login.
const std::vector<std::string> kFacebookSettings = {"facebookWebBase=" + kWeb,
                                                    "facebookMobileBase=https://m.example"};

// Turns one JSON object into one script line; an empty frame leaves the "frame" member out, so the
// line belongs to the program's own page.
std::string Line(Json::Value line, const std::string& frame)
{
    if (!frame.empty())
        line["frame"] = frame;
    // Empty indentation keeps the JSON on a single line, which the newline-separated script needs.
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, line) + "\n";
}

// The member is set only when a member name is given, so Event("windowObjectCleared") carries just
// the event name.
std::string Event(const std::string& name, const std::string& frame = "", const std::string& member = "",
                  const std::string& value = "")
{
    Json::Value line;
    line["event"] = name;
    if (!member.empty())
        line[member] = value;
    return Line(line, frame);
}

std::string Call(const std::string& function, const Json::Value& args, const std::string& frame = "")
{
    Json::Value line;
    line["call"] = function;
    line["args"] = args;
    return Line(line, frame);
}

Json::Value Args(std::initializer_list<Json::Value> values)
{
    Json::Value args(Json::arrayValue);
    for (const Json::Value& value : values)
        args.append(value);
    return args;
}

// An object naming a page function; the test later checks through ArgsOf that nothing ever called
// that name.
Json::Value Function(const std::string& name)
{
    Json::Value function;
    function["$function"] = name;
    return function;
}

// The redirect to kWeb's login-success address, with the token in the fragment after
// access_token=.
std::string LoginRedirect()
{
    return Event("login.serverRedirect", "", "url", kWeb + "/connect/login_success.html#access_token=" + kToken);
}

TEST(MacMorvelPageBoundaries, AFrameAtAnotherAddressInsideTheOwnPageReachesNothing)
{
    MacMorvelBundle bundle;
    const std::string foreign = "https://other.example/f";
    const std::string ownSub = "file://" + bundle.Resources() + "/html/sub.html";
    const std::string movedAway = "https://other.example/g";
    // Three calls the page may make: run a command, open an address, register a stitch callback;
    // each from a foreign frame must fail with "app is undefined".
    const auto refusedCalls = [&](const std::string& frame) {
        return Call("commandLine", Args({Args({"hello " + frame}), "cb"}), frame) +
               Call("sendMessage", Args({"morvlaunch", Args({"https://launched.example/"})}), frame) +
               Call("setMessageCallback", Args({"morvstitch", Function("stolen")}), frame);
    };
    const PageRun run = bundle.Play(
        Event("windowObjectCleared", foreign) + refusedCalls(foreign) +
        // A frame of the own page that then shows another address keeps nothing of it.
        Event("windowObjectCleared", ownSub) + Event("commit", ownSub, "address", movedAway) +
        refusedCalls(movedAway) + Call("commandLine", Args({Args({"echo", "own"}), "cb"})) +
        R"({"waitFor":"cb","timeout":30})" "\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // No request holds "hello", so neither frame's commandLine reached the backend.
    EXPECT_EQ(bundle.Requests().find("hello"), std::string::npos) << bundle.Requests();
    EXPECT_NE(bundle.Requests().find("\"echo\" \"own\""), std::string::npos) << "the page itself goes on";
    // No "open" line means morvlaunch opened nothing; no "stolen" call means the callback was
    // never registered.
    EXPECT_TRUE(run.Of("ui", "open").empty());
    EXPECT_TRUE(run.ArgsOf("stolen").empty());
    EXPECT_EQ(run.Texts("error"),
              (std::vector<std::string>{"line 2: app is undefined", "line 3: app is undefined",
                                        "line 4: app is undefined", "line 7: app is undefined",
                                        "line 8: app is undefined", "line 9: app is undefined"}));
}

TEST(MacMorvelPageBoundaries, AnswersGoOnlyToTheProgramsPage)
{
    MacMorvelBundle bundle;
    // The share starts on the program's page, but the main page commits to another address and
    // gets a new window object before the login ends.
    const PageRun run = bundle.Play(Call("sendMessage", Args({"morvsharefacebook", Args({})})) +
                                        Event("commit", "", "address", "https://elsewhere.example/") +
                                        Event("windowObjectCleared") + LoginRedirect(),
                                    kFacebookSettings);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.ArgsOf("morvShareFacebookCallback").empty()) << "the token went to another page";
    EXPECT_EQ(run.err.find(kToken), std::string::npos);
    EXPECT_EQ(bundle.ConsoleLog().find(kToken), std::string::npos);
}

TEST(MacMorvelPageBoundaries, TheTokenShowsOnlyInThePagesOwnAnswer)
{
    MacMorvelBundle bundle;
    const PageRun run = bundle.Play(
        Call("sendMessage", Args({"morvsharefacebook", Args({})})) + LoginRedirect() +
            R"({"waitFor":"morvShareFacebookCallback","timeout":30})" "\n" +
            Event("alert", "", "message", "logged in as " + kToken) + Event("title", "", "title", kToken + " page") +
            Call("sendMessage", Args({"share " + kToken, Args({})})) +
            Call("sendMessage", Args({"morvlaunch", Args({kWeb + "/post?access_token=" + kToken})})) +
            R"({"waitFor":"ui:sheet","timeout":30})" "\n",
        kFacebookSettings);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.ArgsOf("morvShareFacebookCallback").size(), 1u);
    EXPECT_EQ(run.ArgsOf("morvShareFacebookCallback")[0][0], kToken);
    EXPECT_FALSE(run.Of("ui", "sheet").empty());
    EXPECT_FALSE(run.Of("ui", "title").empty());
    // Lines with a "page" member are calls into the page. Every other line, written back as text,
    // must not hold the token, even though the alert and title were given it.
    for (const Json::Value& line : run.lines) {
        if (!line.isMember("page")) {
            EXPECT_EQ(Line(line, "").find(kToken), std::string::npos) << Line(line, "");
        }
    }
    const std::string console = bundle.ConsoleLog();
    // The console keeps the command, with the token replaced by ***.
    EXPECT_NE(console.find("sendMessage 'share ***'"), std::string::npos) << console;
    EXPECT_EQ(console.find(kToken), std::string::npos) << console;
    EXPECT_EQ(run.err.find(kToken), std::string::npos) << run.err;
}

}  // namespace
