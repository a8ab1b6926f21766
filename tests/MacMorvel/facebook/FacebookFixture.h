/*
 * The recorder is passed in as an argument, so its address is ready for the ShellFixture settings;
 * it is moved into server only after the base class is built. The constructor builds the Facebook
 * handlers, registers them with UseFacebook, attaches the delegate and only then launches. Tests
 * then send page messages, feed login navigations through Play and read the ui lines and logs.
 */
#pragma once
// A launched shell with its Facebook handlers, its addresses aimed at a local server
// that records every request.

#include <memory>
#include <string>
#include <vector>

#include "AppDelegateFacebook.h"
#include "LoginWindow.h"
#include "RecordingHttpServer.h"
#include "ShellFixture.h"
#include "WebWindowController.h"

// A distinctive text, so ExpectTokenNeverShown can search for it as a plain substring.
inline const std::string kToken = "EAAB-mac-secret-5150";

struct FacebookFixture : ShellFixture {
    // The mobile base is the server address with /m appended, so logout addresses can be told
    // apart from web and graph addresses.
    explicit FacebookFixture(std::unique_ptr<CRecordingHttpServer> recorder = std::make_unique<CRecordingHttpServer>())
        : ShellFixture("14.2.1", {{"facebookWebBase", recorder->BaseAddress()},
                                  {"facebookMobileBase", recorder->BaseAddress() + "/m"},
                                  {"facebookGraphBase", recorder->BaseAddress()},
                                  {"connectTimeoutSeconds", "5"}}),
          server(std::move(recorder))
    {
        // The order is fixed: create the handlers from the env, register them, attach the
        // delegate, then launch.
        facebook = std::make_unique<AppDelegateFacebook>(*env);
        UseFacebook(facebook.get());
        facebook->setAppDelegate(delegate.get());
        Launch();
    }
    ~FacebookFixture()
    {
        // Work the handlers queued runs while they still exist.
        delegate->applicationWillTerminate();
        // The delegate is released before the handlers it was attached to.
        delegate.reset();
        facebook.reset();
    }

    std::string Base() const { return server->BaseAddress(); }
    std::string SuccessRedirect(const std::string& token = kToken) const
    {
        // With the default token this is Base() followed by the login_success.html path and a
        // fragment holding the token and expires_in, the form the login tests treat as a
        // successful login.
        return Base() + "/connect/login_success.html#access_token=" + token + "&expires_in=5183";
    }
    std::string Play(const std::string& event, const std::string& url = "")
    {
        return facebook->playLoginNavigation(event, url);
    }
    std::vector<std::string> LoginWindowActions() const
    {
        std::vector<std::string> actions;
        // Each entry is the action, then a space and the url when one was given, for example
        // "close" or "load " followed by an address.
        for (const Json::Value& fields : ui.OfKind("loginWindow"))
            actions.push_back(fields["action"].asString() + (fields.isMember("url") ? " " + fields["url"].asString() : ""));
        return actions;
    }
    // Nothing the screen showed holds the token.
    void ExpectTokenNeverShown(const cocoa::ScopedLogRecorder& log) const
    {
        // The whole styled JSON of every ui item is searched, so a token in any nested field also
        // fails the check.
        for (const auto& [kind, fields] : ui.Items())
            EXPECT_EQ(fields.toStyledString().find(kToken), std::string::npos) << kind << fields.toStyledString();
        for (const std::string& line : log.Lines())
            EXPECT_EQ(line.find(kToken), std::string::npos) << line;
    }

    std::unique_ptr<CRecordingHttpServer> server;
    std::unique_ptr<AppDelegateFacebook> facebook;
};
