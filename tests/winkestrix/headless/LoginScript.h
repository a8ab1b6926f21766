#pragma once
// Script lines and checks for the logins of the headless Windows program: the test
// hosts of the services, the login window's navigations, and the search for a secret
// in everything the program wrote.

#include "PageCommandsRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline const std::vector<std::string> kTestHosts = {
    "--facebook-web-host=www.facebook.test", "--facebook-mobile-host=m.facebook.test",
    "--dropbox-web-host=www.dropbox.test",   "--evernote-web-host=www.evernote.test",
    "--facebook-app-id=123456789012345",
};
inline const std::string kFacebookAuthorize =
    "https://www.facebook.test/dialog/oauth?response_type=token&display=popup&scope=publish_actions"
    "&client_id=123456789012345&redirect_uri=https://www.facebook.test/connect/login_success.html";
inline const std::string kFacebookRedirect = "https://www.facebook.test/connect/login_success.html";
inline const std::string kEvernoteRedirect = "https://www.evernote.test/morvelkestrix_login_success";

// A navigation of the login window, in its main frame or in the named one.
inline std::string LoginLoad(const std::string& url, const std::string& frame = "")
{
    Json::Value line;
    line["event"] = "load";
    line["window"] = "login";
    line["url"] = url;
    if (!frame.empty())
        line["frame"] = frame;
    return CompactJson(line) + "\n";
}
inline const std::string kUserCloses = R"({"event":"closeWindow","window":"login"})" "\n";

// Every output line but the page's calls, and the logs: none may hold a secret.
inline void ExpectNowhereButInReplies(const PageRun& run, const WinkestrixFolder& folder, const std::string& secret)
{
    for (const Json::Value& line : run.lines) {
        if (!line.isMember("page")) {
            EXPECT_EQ(CompactJson(line).find(secret), std::string::npos) << CompactJson(line);
        }
    }
    EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
    EXPECT_EQ(folder.DebugLog().find(secret), std::string::npos) << folder.DebugLog();
    EXPECT_EQ(folder.ConsoleLog().find(secret), std::string::npos) << folder.ConsoleLog();
}
