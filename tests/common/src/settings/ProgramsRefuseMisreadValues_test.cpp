// Every program that takes settings, given a value that does not read whole as its
// setting's kind: refused before anything starts, with the usage status, the setting
// named.

#include "RunProgram.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

// One refused run: the arguments placed after the program's path, and a piece of text that
// standard error must contain.
struct Refusal {
    std::vector<std::string> args;  // after the program
    // Found with find, so a leading part of the full message, as most cases give, is enough to
    // match.
    const char* named;              // what standard error must name
};

// Runs the program once for each case, from the same folder each time, and checks that every run
// is refused.
void ExpectRefused(const char* program, const std::vector<Refusal>& cases)
{
    CTempFolder folder;
    for (const Refusal& c : cases) {
        std::vector<std::string> args = {program};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The trace shows the case's last argument, which is the misread value wherever the value
        // comes last.
        SCOPED_TRACE(c.args.back());
        const ProgramRun run = RunProgram(args, folder.path().string());
        // 64 is the usage status; standard error is printed on a failure so the actual message can
        // be read.
        EXPECT_EQ(run.exitCode, 64) << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        // A "page" key in standard output would mean the run reached a page, so its absence shows
        // the refusal came first.
        EXPECT_EQ(run.out.find("\"page\""), std::string::npos) << "nothing reached a page: " << run.out;
    }
}

// Settings here come as "--set name=value": each case is a unit suffix, letters, a negative or
// zero number, an address or host without its scheme, or a version with letters.
TEST(ProgramsRefuseMisreadValues, MacMorvel)
{
    ExpectRefused(MACMORVEL_PROGRAM,
                  {
                      {{"--set", "replyTimeoutMs=2s"}, "replyTimeoutMs takes a whole number of milliseconds"},
                      {{"--set", "replyTimeoutMs=abc"}, "replyTimeoutMs takes"},
                      {{"--set", "replyTimeoutMs=-1"}, "replyTimeoutMs takes"},
                      {{"--set", "scriptEndWaitSeconds=3s"}, "scriptEndWaitSeconds takes a number of seconds"},
                      {{"--set", "connectTimeoutSeconds=0"}, "connectTimeoutSeconds takes a whole number of seconds"},
                      {{"--set", "stallSeconds=1m"}, "stallSeconds takes"},
                      {{"--set", "updateFeed=127.0.0.1:1/feed"}, "updateFeed takes an http:// or https:// address"},
                      {{"--set", "facebookGraphBase=graph.facebook.com"}, "facebookGraphBase takes an http://"},
                      {{"--set", "systemVersion=10.5.x"}, "systemVersion takes a version"},
                  });
}

// These options carry their value in the same argument, and the message names the option with its
// dashes.
TEST(ProgramsRefuseMisreadValues, Winkestrix)
{
    ExpectRefused(WINKESTRIX_PROGRAM,
                  {
                      {{"--upload-stall-timeout=2s"}, "--upload-stall-timeout takes a whole number of seconds"},
                      {{"--upload-connect-timeout=abc"}, "--upload-connect-timeout takes"},
                      {{"--backend-ui-timeout=0"}, "--backend-ui-timeout takes"},
                      {{"--script-end-wait=1e3"}, "--script-end-wait takes a number of seconds"},
                      {{"--upload-address=graph.facebook.com/me/photos"}, "--upload-address takes an http://"},
                      {{"--dropbox-web-host=127.0.0.1:8443"}, "--dropbox-web-host takes a host holding the service's "
                                                              "word \"dropbox\""},
                      {{"--facebook-web-host=https://www.facebook.com"}, "--facebook-web-host takes a host name"},
                      {{"--evernote-web-host=www.evernote.com:http"}, "--evernote-web-host takes"},
                  });
}

TEST(ProgramsRefuseMisreadValues, Utilities)
{
    // Each case also gives a picture after the setting, so the misread value is the only thing
    // wrong with the command.
    ExpectRefused(FACEBOOKUPLOAD_PROGRAM,
                  {
                      {{"--set", "stallSeconds=2s", "a.jpg"}, "stallSeconds takes a whole number of seconds"},
                      {{"--set", "facebookWebBase=www.facebook.com", "a.jpg"}, "facebookWebBase takes an http://"},
                  });
    // Outer braces hold the list of cases, the next the one Refusal, the innermost its arguments.
    ExpectRefused(UPDATER_PROGRAM, {{{"--set", "systemVersion=ten"}, "systemVersion takes a version"}});
}

TEST(ProgramsRefuseMisreadValues, Tools)
{
    // Here the value follows its option as a separate argument, and the message names the option
    // itself.
    ExpectRefused(BACKENDCALL_PROGRAM,
                  {{{"--form", "mac", "--timeout-ms", "2s", "hello"}, "--timeout-ms takes a whole number"}});
    ExpectRefused(MORVSTITCH_PROGRAM, {{{"--threads", "2x", "a.jpg", "b.jpg"}, "--threads takes a whole number"}});
}

}  // namespace
