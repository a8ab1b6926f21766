// backendcall run as a person would, against the fake backend.

#include "ProcessLimit.h"
#include "RunProgram.h"
#include "fakebackend/FakeBackendFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

// Runs the built backendcall program against a FakeBackendFolder laid out as the Mac or Win form.
// Each run checks the exit code, standard output, standard error and the request lines the fake
// recorded. The cases cover each reply shape, stopping at the first failed line, replies that
// cannot be written out, usage errors (exit 64), texts with line ends printed in $'...' form, and
// a backend that cannot start under a process limit. Backend failures end with exit 3, and every
// run that reached the backend sends it "exit" last.
TEST(BackendCallProgram, PrintsEachReplyShapeAndStopsAtTheFirstFailure)
{
    struct Case {
        FakeLayout layout;
        // Mac runs also get --interpreter pointing at the fake backend program, added by the loop.
        std::vector<std::string> args;  // after --form and --folder
        int exit_code;
        std::string out;  // RESOURCE stands for the resource folder
        std::string err;
        // One request per line, "exit" included, in the order they were sent.
        std::string requests;  // what the fake received
    };
    const Case cases[] = {
        {FakeLayout::Mac, {"--as", "list", "stitch_list"}, 0,
         "RESOURCE/pictures/scan1.jpg\nRESOURCE/pictures/scan2.jpg\ncommand line exit status: 0\n", "",
         "stitch_list\nexit\n"},
        {FakeLayout::Win, {"--as", "map", "update_thumbnail \"/a b/c.jpg\""}, 0,
         "size=160x120\nstatus=ok\nthumbnail_path=/a b/c_thumb.jpg\n", "", "update_thumbnail \"/a b/c.jpg\"\nexit\n"},
        {FakeLayout::Win, {"--as", "json", "hello"}, 0, "Key: hello, value: fake backend\nKey: status, value: ok\n",
         "", "hello\nexit\n"},
        {FakeLayout::Mac, {"echo one", "bogus", "echo two"}, 3,
         "{\"echo\":\"one\",\"status\":\"ok\"}\n{\"message\":\"unknown command: bogus\",\"status\":\"error\"}\n"
         "command line exit status: 0\n",
         "backendcall: bogus: unknown command: bogus\n", "echo one\nbogus\nexit\n"},
        {FakeLayout::Win, {"--as", "map", "bogus"}, 3, "", "backendcall: bogus: unknown command: bogus\n",
         "bogus\nexit\n"},
        {FakeLayout::Mac, {"--as", "list", "two\nlines"}, 3, "command line exit status: 0\n",
         "backendcall: two\nlines: failed to write command\n", "exit\n"},
        {FakeLayout::Win, {"--interpreter", "/no/such/python", "hello"}, 3, "",
         "backendcall: failed to create child process: /no/such/python: No such file or directory\n", ""},
        {FakeLayout::Mac, {"--interpreter", "RESOURCE", "hello"}, 3, "",
         "backendcall: failed to open command task: RESOURCE: Permission denied\n", ""},
        {FakeLayout::Mac, {"--as", "list", "hello"}, 3, "command line exit status: 0\n",
         "backendcall: hello: the reply holds no list\n", "hello\nexit\n"},
    };
    for (const Case& c : cases) {
        // Labels each failure with the case's last argument.
        SCOPED_TRACE(c.args.back());
        FakeBackendFolder folder(c.layout);
        const bool mac = c.layout == FakeLayout::Mac;
        // The Mac form is pointed at the resource folder and the Win form at the program folder.
        std::vector<std::string> args{BACKENDCALL_PROGRAM, "--form", mac ? "mac" : "win", "--folder",
                                      mac ? folder.resource_folder() : folder.program_folder()};
        if (mac)
            args.insert(args.end(), {"--interpreter", FakeBackendProgram()});
        args.insert(args.end(), c.args.begin(), c.args.end());
        // RESOURCE is replaced with the real resource folder in the arguments and, below, in the
        // expected texts; 8 is the length of "RESOURCE".
        for (std::string& arg : args)
            if (arg == "RESOURCE")
                arg = folder.resource_folder();
        const ProgramRun run = RunProgram(args, folder.path(""));
        std::string out = c.out, err = c.err;
        for (std::string* text : {&out, &err})
            for (std::size_t at; (at = text->find("RESOURCE")) != std::string::npos;)
                text->replace(at, 8, folder.resource_folder());
        EXPECT_EQ(run.exitCode, c.exit_code);
        EXPECT_EQ(run.out, out);
        EXPECT_EQ(run.err, err);
        EXPECT_EQ(folder.requests(), c.requests);
        // The backend's own arguments can only be compared when it started and took requests.
        if (!c.requests.empty()) {
            EXPECT_EQ(folder.arguments(), folder.expected_arguments());
        }
    }
}

// Replies that cannot be written: a reader that went away (`| head -1`) wanted no more,
// and they are dropped; a file-size limit, as a full disk, lost replies the person
// asked for, and the call fails saying so. Never ended by SIGPIPE or SIGXFSZ,
// backendcall makes every exchange either way.
TEST(BackendCallProgram, RepliesThatCannotBeWrittenAreDroppedOrFailTheCall)
{
    using Runner = std::function<ProgramRun(const std::vector<std::string>&, const std::string&)>;
    // The same call is run once with its standard output closed at the reading end and once under
    // a 4096-byte file-size limit.
    const struct {
        const char* what;
        Runner run;
        int exitCode;
        std::string err;
    } cases[] = {
        {"a reader that went away",
         [](const std::vector<std::string>& args, const std::string& folder) {
             return RunProgramWithClosedReader(args, folder, STDOUT_FILENO);
         },
         0, ""},
        {"a file-size limit",
         [](const std::vector<std::string>& args, const std::string& folder) {
             // The limit object exists only for the length of this RunProgram call.
             const CFileSizeLimit limit(4096);
             return RunProgram(args, folder);
         },
         3, "backendcall: cannot write the replies to standard output: File too large\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBackendFolder folder(FakeLayout::Mac);
        // The reply carries 8192 'x' characters, twice the size limit, so writing it cannot
        // finish.
        folder.set_reply("big", R"({"status":"ok","text":")" + std::string(8192, 'x') + "\"}\n");

        const ProgramRun run = c.run({BACKENDCALL_PROGRAM, "--form", "mac", "--folder", folder.resource_folder(),
                                      "--interpreter", FakeBackendProgram(), "--as", "text", "big", "echo after"},
                                     folder.path(""));

        // A run ended by SIGPIPE or SIGXFSZ would pass neither case.
        EXPECT_FALSE(run.endedBySignal) << run.exitCode;
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
        // Both lines are still sent and "exit" closes the session, whether the replies were
        // dropped or failed.
        EXPECT_EQ(folder.requests(), "big\necho after\nexit\n");
    }
}

TEST(BackendCallProgram, BadUsageSaysWhyAndHowToCallIt)
{
    FakeBackendFolder folder(FakeLayout::Mac);
    const std::string missing = folder.path("") + "/missing";
    const std::string file = folder.path("") + "/a file";
    { std::ofstream(file) << "x"; }
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--form", "mac"}, "give at least one request line"},
        {{"--form", "mac", "--folder", missing, "hello"}, "--folder " + missing + " is not a folder"},
        {{"--form", "win", "--folder", file, "hello"}, "--folder " + file + " is not a folder"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{BACKENDCALL_PROGRAM};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = RunProgram(args, folder.path(""));
        EXPECT_EQ(run.exitCode, 64) << c.error;
        EXPECT_EQ(run.out, "");
        // rfind with a start of 0 tests for a prefix: the reason first, then the usage text.
        EXPECT_EQ(run.err.rfind("backendcall: " + c.error + "\nUsage: backendcall --form mac|win", 0), 0u) << run.err;
        // Usage errors stop before any backend is started.
        EXPECT_EQ(folder.requests(), "");
    }
}

// A reply's texts come from the backend: one holding a line end must not pass for
// lines of its own.
TEST(BackendCallProgram, TextsHoldingLineEndsArePrintedQuotedOnOneLine)
{
    struct Case {
        std::string shape;
        std::string reply;
        std::string out;
    };
    const Case cases[] = {
        {"list", R"({"status":"ok","result":["/cards/a\nb.jpg","/cards/plain.jpg","/cards/tab\there"]})",
         "$'/cards/a\\nb.jpg'\n/cards/plain.jpg\n/cards/tab\there\n"},
        {"list", R"({"status":"ok","result":["it's\r\n\u0007\\"]})", "$'it\\'s\\r\\n\\x07\\\\'\n"},
        {"map", R"({"status":"ok","note":"fine\nstatus=forged"})", "note=$'fine\\nstatus=forged'\nstatus=ok\n"},
        {"map", R"({"status":"ok","a\nstatus":"forged"})", "$'a\\nstatus'=forged\nstatus=ok\n"},
        {"json", R"({"status":"ok","note":"one\ntwo"})", "Key: note, value: $'one\\ntwo'\nKey: status, value: ok\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        FakeBackendFolder folder(FakeLayout::Win);
        folder.set_reply("paths", c.reply);
        const ProgramRun run = RunProgram(
            {BACKENDCALL_PROGRAM, "--form", "win", "--folder", folder.program_folder(), "--as", c.shape, "paths"},
            folder.path(""));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

// `ulimit -u 1`, a user other than root: the backend cannot start, and that is said.
TEST(BackendCallProgram, ABackendThatCannotStartUnderAProcessLimitIsNamed)
{
    for (const FakeLayout layout : {FakeLayout::Mac, FakeLayout::Win}) {
        const bool mac = layout == FakeLayout::Mac;
        SCOPED_TRACE(mac ? "mac" : "win");
        FakeBackendFolder folder(layout);
        std::vector<std::string> args{BACKENDCALL_PROGRAM, "--form", mac ? "mac" : "win", "--folder",
                                      mac ? folder.resource_folder() : folder.program_folder()};
        if (mac)
            args.insert(args.end(), {"--interpreter", FakeBackendProgram()});
        args.push_back("hello");
        // With a limit of one process, the backend's start fails with EAGAIN for both forms.
        const ProgramRun run = RunProgram(UnderProcessLimit(1, args), folder.path(""));
        EXPECT_EQ(run.exitCode, 3) << run.err;
        // The first expected argument names the backend program, which the error must mention.
        const std::string backend = folder.expected_arguments()[0];
        EXPECT_EQ(run.err, std::string("backendcall: ") +
                               (mac ? "failed to open command task: " : "failed to create child process: ") + backend +
                               ": Resource temporarily unavailable\n");
        EXPECT_EQ(run.out, "");
        // No recorded arguments means the fake backend never ran.
        EXPECT_TRUE(folder.arguments().empty()) << "the backend started";
    }
}
