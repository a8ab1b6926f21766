/*
 * Tests CheckSwitches, which reads a CEF command line and returns a SwitchCheck with refusal, a
 * message naming the first value the program would misread, empty when all are accepted, and
 * unknown, the switches no setting reads. Check builds the command line from the given switches
 * and registers one extra setting kind for script-end-wait.
 */
#include "SwitchCheck.h"

#include <gtest/gtest.h>

using namespace winkestrix;

namespace {

SwitchCheck Check(std::vector<const char*> switches)
{
    // InitFromArgv takes the first entry as the program, so a name is put before the switches.
    switches.insert(switches.begin(), "winkestrix");
    CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
    commandLine->InitFromArgv(static_cast<int>(switches.size()), switches.data());
    // script-end-wait is checked as WaitSeconds, which accepts fractions and 0 (both taken below),
    // unlike the timeouts, which need whole seconds from 1.
    return CheckSwitches(*commandLine, {{"script-end-wait", settings::SettingKind::WaitSeconds}});
}

TEST(SwitchCheck, ValuesTheProgramWouldMisreadAreRefusedNamingTheSwitch)
{
    const struct {
        std::vector<const char*> switches;
        const char* refusal;  // empty: taken
    } cases[] = {
        {{"--upload-stall-timeout=2s"}, "--upload-stall-timeout takes a whole number of seconds from 1 to 86400, "
                                        "not \"2s\""},
        {{"--upload-connect-timeout=abc"}, "--upload-connect-timeout takes a whole number of seconds from 1 to "
                                           "86400, not \"abc\""},
        {{"--upload-connect-timeout=45"}, ""},
        {{"--upload-address=http://127.0.0.1:9/me/photos"}, ""},
        {{"--upload-address=127.0.0.1:9/me/photos"}, "--upload-address takes an http:// or https:// address, not "
                                                     "\"127.0.0.1:9/me/photos\""},
        {{"--dropbox-web-host=127.0.0.1:8443"}, "--dropbox-web-host takes a host holding the service's word "
                                                "\"dropbox\", not \"127.0.0.1:8443\""},
        {{"--dropbox-web-host=www.dropbox.test:8443"}, ""},
        {{"--picasa-web-host=picasa.example"}, "--picasa-web-host takes a host holding the service's word "
                                               "\"google\", not \"picasa.example\""},
        {{"--google-accounts-host=accounts.google.test:5", "--evernote-web-host=www.evernote.test:7"}, ""},
        {{"--facebook-mobile-host=m.facebook.com/"}, "--facebook-mobile-host takes a host name, perhaps with :PORT, "
                                                     "not \"m.facebook.com/\""},
        {{"--script-end-wait=2.5"}, ""},
        {{"--script-end-wait=soon"}, "--script-end-wait takes a number of seconds from 0 to 86400, not \"soon\""},
        // The last of a switch given twice is the one read, and the one checked.
        {{"--backend-ui-timeout=x", "--backend-ui-timeout=3"}, ""},
        {{"--backend-ui-timeout=3", "--backend-ui-timeout=3s"}, "--backend-ui-timeout takes a whole number of "
                                                                "seconds from 1 to 86400, not \"3s\""},
        // An empty value leaves the default.
        {{"--upload-stall-timeout="}, ""},
        // Text settings take any text.
        {{"--facebook-app-id=not a number", "--ca-file=/etc/x.pem", "--backend-interpreter=/usr/bin/python3"}, ""},
    };
    for (const auto& c : cases) {
        // The last switch names the case, since of a repeated switch the last is the one checked.
        SCOPED_TRACE(c.switches.back());
        const SwitchCheck check = Check(c.switches);
        EXPECT_EQ(check.refusal, c.refusal);
        EXPECT_TRUE(check.unknown.empty());
    }
}

TEST(SwitchCheck, SwitchesNothingReadsAreNamedAndPassOn)
{
    // A misspelt switch and one nothing here reads come back as unknown, by name without the
    // value, while browser, proxy and cache switches are known. Here the list comes back
    // alphabetical, not in command-line order.
    const SwitchCheck check = Check({"--upload-adress=http://127.0.0.1:1/", "--multi-threaded-message-loop",
                                     "--proxy-type=direct", "--javascript-disabled", "--cache-path=/tmp/c",
                                     "--no-sandbox", "--script-end-wait=0"});
    EXPECT_EQ(check.refusal, "");
    EXPECT_EQ(check.unknown, (std::vector<std::string>{"--no-sandbox", "--upload-adress"}));
}

}  // namespace
