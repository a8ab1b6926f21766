/*
 * A typed gtest suite, BackendChannel, parameterised by a form's traits, checks a ChildProcessPipe
 * against a fake backend whose behaviour a FakeBackendFolder sets through mode words. The table
 * test passes each ChannelCase to RunCase, which builds a fresh folder and channel, makes one
 * exchange in one of four reply forms, and compares the code and error text for the form's layout
 * before running the row's own check. The other tests take a channel from the fixture's Opened
 * helper and drive it through ended, killed, silent and timed-out backends, restarts, many
 * threads, close and destruction. They judge the results by backend process ids, the requests and
 * arguments the folder recorded, and captured standard output. The suite is only registered here,
 * so each form's test program still instantiates it with its traits.
 */
#pragma once
// What every form of the backend channel must do, run against the fake backend. A form's
// test program instantiates the suite with a traits type:
//   kLayout, kTerminator, kDeadText (a read from a backend that ended), kStartText,
//   make(folder) -> std::unique_ptr<ChildProcessPipe> speaking to the fake,
//   close_report(status) (what close prints).
// Test names carry "Backend", so that `scripts/tsan.sh -R Backend` runs them.

#include "ChildProcessPipe.h"
#include "ExchangeDeadline.h"
#include "ProcessCheck.h"
#include "QuotedLine.h"
#include "fakebackend/FakeBackendFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace channel_suite {

// Error texts as channel->error() gives them; tests compare them by content, with EXPECT_STREQ or
// a std::wstring comparison, not by pointer.
constexpr const wchar_t* kWriteFailed = L"failed to write command";
constexpr const wchar_t* kReadFailed = L"failed to read command results";
constexpr const wchar_t* kNoOutput = L"no command output";
constexpr const wchar_t* kUnparsable = L"could not parse command output";
// Every other error entry in the table is a non-null pointer, so the table test can tell this one
// apart by a plain pointer comparison.
constexpr const wchar_t* kDead = nullptr;  // in a table: the form's kDeadText

// Chooses the call RunCase makes: Text and Json go to run_command with a string or a Json::Value,
// Map and List go to command_line with a map or a vector plus a message.
enum class ReplyForm { Text, Json, Map, List };

// One exchange and everything the caller got back; the caller's values start filled,
// so that a table can tell what the channel left alone.
struct Exchange {
    // No row expects -1, so an exchange that never set the code fails the code check.
    int code = -1;
    std::wstring error;
    // Rows such as "terminator alone leaves the text as it was" compare against this exact text to
    // prove run_command wrote nothing.
    std::string text = "untouched";
    Json::Value json = "untouched";
    // Replies add to this map instead of replacing it, so a plain echo ends as {echo, kept,
    // status}, with "kept" surviving.
    std::map<std::string, std::string> map{{"kept", "yes"}};
    // List replies append after this element; a stitch_list reply yields "earlier" followed by the
    // two picture paths.
    std::vector<std::string> list{"earlier"};
    // Successful map replies leave this text alone, while failing ones empty it, so its final
    // value shows which path ran.
    std::string message = "earlier message";
    std::string requests;  // what the fake had received before close
    // Copied from the form and the folder so a check, which sees only the Exchange, can build
    // expected values such as resource + "/pictures/scan1.jpg".
    std::string terminator, resource;
};

// One row of the table: the fake's modes, the line sent, the reply form, the expected code and
// error text per layout, and an optional check.
struct ChannelCase {
    const char* name;
    // One or more mode words separated by spaces, some with a value after '=', as in
    // "reply-twice=at-once"; empty for the fake's plain behaviour.
    const char* modes;
    const char* line;
    ReplyForm form;
    // The tables use 0 for success and 3 for failure.
    int mac_code;
    const wchar_t* mac_error;  // L"" for no failure text
    // Matches the Mac columns in every row except the reply that is no UTF-8, which fails with
    // kReadFailed on Mac and succeeds with no text on Windows.
    int win_code;
    const wchar_t* win_error;
    // May be null; AnswersEveryFakeModeAsTheFormShould calls it only when set, after checking code
    // and error.
    std::function<void(const Exchange&)> check;
    unsigned timeout_ms = 0;  // 0: the default
    // Passed to set_modes along with the modes; the one row that sets it expects kReadFailed once
    // its 300 ms reply timeout runs out.
    bool other_terminator = false;
    // Rows set both canned fields or neither; when set, RunCase hands them to set_reply before the
    // channel is made.
    const char* canned_command = nullptr;
    const char* canned_reply = nullptr;
};

// Builds a folder and channel of its own for each row, so no backend, mode or recorded request
// carries over from one row to the next.
template <typename Form>
Exchange RunCase(const ChannelCase& row)
{
    FakeBackendFolder folder(Form::kLayout);
    // Modes and any canned reply are set before the channel is made and opened, and the timeout
    // before the exchange, so everything is in place when the request goes out.
    folder.set_modes(row.modes, row.other_terminator);
    if (row.canned_command)
        folder.set_reply(row.canned_command, row.canned_reply);
    std::unique_ptr<ChildProcessPipe> channel = Form::make(folder);
    // Zero keeps the channel's own default timeout.
    if (row.timeout_ms)
        channel->set_reply_timeout_ms(row.timeout_ms);
    // Fresh Exchange with its marker values, so the check can see which outputs the call touched.
    Exchange exchange;
    exchange.terminator = Form::kTerminator;
    exchange.resource = folder.resource_folder();
    // EXPECT rather than ASSERT: ASSERT cannot be used in a function that returns a value, and a
    // failed open still lets the exchange record its code and error.
    EXPECT_EQ(channel->open(), 0);
    switch (row.form) {
    case ReplyForm::Text:
        // The overload is chosen by the argument type, a std::string here and a Json::Value in the
        // Json case.
        exchange.code = channel->run_command(row.line, exchange.text);
        break;
    case ReplyForm::Json:
        exchange.code = channel->run_command(row.line, exchange.json);
        break;
    case ReplyForm::Map:
        // Map and List both pass the same message string, which failing exchanges may overwrite.
        exchange.code = channel->command_line(row.line, exchange.map, exchange.message);
        break;
    case ReplyForm::List:
        exchange.code = channel->command_line(row.line, exchange.list, exchange.message);
        break;
    }
    // Read before close, so the text belongs to the exchange and not to closing.
    exchange.error = channel->error();
    // Read before close because close sends "exit\n", as the destruction and line tests show;
    // nothing_sent rows rely on this to expect an empty string.
    exchange.requests = folder.requests();
    channel->close();
    // The channel is destroyed here, after its explicit close.
    return exchange;
}

using Strings = std::vector<std::string>;
using Fields = std::map<std::string, std::string>;

// Builds a new table on each call; rows use aggregate initialisation, so trailing fields keep
// their defaults (0 timeout, no other terminator, no canned reply).
inline std::vector<ChannelCase> Cases()
{
    // Makes a check that the echoed member equals expected and that status is "ok".
    const auto echo_is = [](const char* expected) {
        return [expected](const Exchange& e) {
            EXPECT_EQ(e.map.at("echo"), expected);
            EXPECT_EQ(e.map.at("status"), "ok");
        };
    };
    // Makes a check on the message alone, used for the unknown-command rows whose error text is
    // empty.
    const auto message_is = [](const char* expected) {
        return [expected](const Exchange& e) { EXPECT_EQ(e.message, expected); };
    };
    // For lines with a line feed or carriage return: the write is refused, so the fake has
    // received nothing at all.
    const auto nothing_sent = [](const Exchange& e) { EXPECT_EQ(e.requests, ""); };
    return {
        {"plain reply adds to the caller's map", "", "echo hi", ReplyForm::Map, 0, L"", 0, L"",
         [](const Exchange& e) {
             // A successful reply leaves the message argument as it was, unlike the failing map
             // rows, where the message empties and the map gains a "message" key.
             EXPECT_EQ(e.map, (Fields{{"echo", "hi"}, {"kept", "yes"}, {"status", "ok"}}));
             EXPECT_EQ(e.message, "earlier message");
         }},
        {"terminator split between reads", "split-terminator", "echo a", ReplyForm::Text, 0, L"", 0, L"",
         [](const Exchange& e) { EXPECT_EQ(e.text, R"({"echo":"a","status":"ok"})"); }},
        {"character split between reads", "split-utf8", "echo Grüße €", ReplyForm::Map, 0, L"", 0, L"",
         echo_is("Grüße €")},
        {"bytes after the terminator answer no request", "bytes-after-terminator", "echo a", ReplyForm::Text, 0,
         L"", 0, L"", [](const Exchange& e) { EXPECT_EQ(e.text, R"({"echo":"a","status":"ok"})"); }},
        {"a second reply in the same write is not glued to the first", "reply-twice=at-once", "echo a",
         ReplyForm::Text, 0, L"", 0, L"", [](const Exchange& e) { EXPECT_EQ(e.text, R"({"echo":"a","status":"ok"})"); }},
        {"terminator alone leaves the text as it was", "terminator-alone", "echo a", ReplyForm::Text, 0, L"", 0, L"",
         [](const Exchange& e) { EXPECT_EQ(e.text, "untouched"); }},
        {"terminator alone is no JSON reply", "terminator-alone", "echo a", ReplyForm::Json, 3, kNoOutput, 3,
         kNoOutput, nullptr},
        {"terminator alone fails the map form with an empty message", "terminator-alone", "echo a", ReplyForm::Map,
         3, kNoOutput, 3, kNoOutput,
         [](const Exchange& e) {
             // With nothing to parse the map form still writes an empty "message" member into the
             // map and empties the message argument, next to the kNoOutput error.
             EXPECT_EQ(e.map, (Fields{{"kept", "yes"}, {"message", ""}}));
             EXPECT_EQ(e.message, "");
         }},
        {"no JSON gives a null value", "not-json", "echo a", ReplyForm::Json, 3, kUnparsable, 3, kUnparsable,
         [](const Exchange& e) { EXPECT_TRUE(e.json.isNull()); }},
        {"array root is a reply without status (map)", "array-root", "echo a", ReplyForm::Map, 3, L"", 3, L"",
         [](const Exchange& e) {
             // An array at the root fails the map form with code 3 and no error text; the map
             // gains empty "message" and "status" members.
             EXPECT_EQ(e.map, (Fields{{"kept", "yes"}, {"message", ""}, {"status", ""}}));
             EXPECT_EQ(e.message, "");
         }},
        {"array root is a reply without status (list)", "array-root", "echo a", ReplyForm::List, 3, L"", 3, L"",
         [](const Exchange& e) {
             // The list form leaves both list and message as they were for the same array root,
             // unlike the map form.
             EXPECT_EQ(e.message, "earlier message");
             EXPECT_EQ(e.list, Strings{"earlier"});
         }},
        {"object without status", "", "stitch_list", ReplyForm::Map, 3, L"", 3, L"",
         [](const Exchange& e) {
             // A non-string member is kept as compact JSON text, so the result array becomes
             // ["x"]; missing status still yields code 3 with no error text.
             EXPECT_EQ(e.map, (Fields{{"kept", "yes"}, {"message", ""}, {"result", R"(["x"])"}, {"status", ""}}));
         },
         0, false, "stitch_list", R"({"result":["x"]})"},
        {"members of every kind become text", "member-kinds", "echo a", ReplyForm::Map, 0, L"", 0, L"",
         [](const Exchange& e) {
             // Every JSON kind becomes text: numbers as written, arrays and objects as compact
             // JSON, null as empty, booleans as true or false.
             EXPECT_EQ(e.map.at("number"), "3");
             EXPECT_EQ(e.map.at("real"), "1.5");
             EXPECT_EQ(e.map.at("array"), R"([1,"two",null])");
             EXPECT_EQ(e.map.at("object"), R"({"k":true})");
             EXPECT_EQ(e.map.at("none"), "");
             EXPECT_EQ(e.map.at("flag"), "false");
             EXPECT_EQ(e.map.at("text"), "t");
         }},
        {"list elements of every kind become text", "member-kinds", "echo a", ReplyForm::List, 0, L"", 0, L"",
         [](const Exchange& e) {
             // List elements follow the same rendering and are appended after "earlier", in reply
             // order.
             EXPECT_EQ(e.list, (Strings{"earlier", "a", "2", "true", "", R"({"x":1})"}));
         }},
        {"list reply appends the result", "", "stitch_list", ReplyForm::List, 0, L"", 0, L"",
         [](const Exchange& e) {
             // The fake names pictures under its resource folder, so the expected paths are built
             // from e.resource.
             EXPECT_EQ(e.list, (Strings{"earlier", e.resource + "/pictures/scan1.jpg",
                                        e.resource + "/pictures/scan2.jpg"}));
         }},
        {"list reply without result", "", "stitch_list", ReplyForm::List, 0, L"", 0, L"",
         [](const Exchange& e) { EXPECT_EQ(e.list, Strings{"earlier"}); }, 0, false, "stitch_list",
         R"({"status":"ok"})"},
        {"list reply whose result is no array", "", "stitch_list", ReplyForm::List, 0, L"", 0, L"",
         [](const Exchange& e) { EXPECT_EQ(e.list, Strings{"earlier"}); }, 0, false, "stitch_list",
         R"({"status":"ok","result":"x"})"},
        {"1 MiB reply is read whole", "big", "echo a", ReplyForm::Map, 0, L"", 0, L"",
         [](const Exchange& e) {
             // at() throws when the member is missing, which gtest reports as a failure of the
             // test.
             const std::string& data = e.map.at("data");
             // ASSERT so the substr calls below never run on shorter data; 1u << 20 is 1,048,576
             // bytes.
             ASSERT_EQ(data.size(), 1u << 20);
             // Checking both ends shows that neither the start nor the tail of the reply was lost.
             EXPECT_EQ(data.substr(0, 16), "0123456789abcdef");
             EXPECT_EQ(data.substr(data.size() - 16), "0123456789abcdef");
         }},
        {"slow pieces", "slow", "echo slowly", ReplyForm::Map, 0, L"", 0, L"", echo_is("slowly")},
        {"noise on standard error", "stderr-noise", "echo a", ReplyForm::Map, 0, L"", 0, L"", echo_is("a")},
        {"backend ends before its reply", "exit-before-reply", "echo a", ReplyForm::Json, 3, kDead, 3, kDead,
         nullptr},
        {"backend ends amid its reply", "exit-mid-reply", "echo a", ReplyForm::Json, 3, kDead, 3, kDead, nullptr},
        {"silent backend times out", "silent", "echo a", ReplyForm::Json, 3, kReadFailed, 3, kReadFailed, nullptr,
         200},
        {"the other form's terminator is no end", "", "echo a", ReplyForm::Text, 3, kReadFailed, 3, kReadFailed,
         nullptr, 300, true},
        {"unknown command (map)", "", "bogus 1", ReplyForm::Map, 3, L"", 3, L"", message_is("unknown command: bogus")},
        {"unknown command (list)", "", "bogus", ReplyForm::List, 3, L"", 3, L"", message_is("unknown command: bogus")},
        {"a line feed would smuggle in a second request", "", "echo a\nexit", ReplyForm::Map, 3, kWriteFailed, 3,
         kWriteFailed, nothing_sent},
        {"a carriage return too", "", "echo a\r", ReplyForm::Text, 3, kWriteFailed, 3, kWriteFailed, nothing_sent},
        {"reply that is no UTF-8", "", "echo a", ReplyForm::Text, 3, kReadFailed, 0, L"", nullptr, 0, false, "echo",
         "{\"status\":\"ok\",\"echo\":\"\xff\"}"},
    };
}

}  // namespace channel_suite

// Fixture with a folder per test; tests that need a second backend build another FakeBackendFolder
// of their own.
template <typename Form>
class BackendChannel : public testing::Test {
protected:
    // Created with the form's layout, the same layout the channel is made for.
    FakeBackendFolder m_folder{Form::kLayout};

    // Returns the channel even when open failed; the failure shows as a test failure carrying the
    // channel's error text.
    std::unique_ptr<ChildProcessPipe> Opened(const std::string& modes = "")
    {
        // Calls set_modes without the terminator argument, so backends from Opened use the form's
        // own terminator.
        m_folder.set_modes(modes);
        std::unique_ptr<ChildProcessPipe> channel = Form::make(m_folder);
        EXPECT_EQ(channel->open(), 0) << channel->error();
        return channel;
    }
};
TYPED_TEST_SUITE_P(BackendChannel);

// Runs every row of Cases() against this form.
TYPED_TEST_P(BackendChannel, AnswersEveryFakeModeAsTheFormShould)
{
    using namespace channel_suite;
    // Any layout other than Mac is checked against the Windows columns.
    const bool mac = TypeParam::kLayout == FakeLayout::Mac;
    for (const ChannelCase& row : Cases()) {
        SCOPED_TRACE(row.name);
        const Exchange got = RunCase<TypeParam>(row);
        const wchar_t* error = mac ? row.mac_error : row.win_error;
        EXPECT_EQ(got.code, mac ? row.mac_code : row.win_code);
        // A null expectation becomes the form's kDeadText; otherwise the pointer is compared as
        // wide text with error(), and L"" means error() must be empty.
        EXPECT_EQ(got.error, error == kDead ? TypeParam::kDeadText : error);
        if (row.check)
            row.check(got);
    }
}

// Checks argument quoting, a long line, and the order of the lines the backend receives.
TYPED_TEST_P(BackendChannel, StartsBackendAsTheFormSaysAndSendsLinesWhole)
{
    auto channel = this->Opened();
    std::map<std::string, std::string> reply;
    std::string message;
    // The quoted path with a space arrives as one argument; the fake answers with _thumb inserted
    // before the extension.
    ASSERT_EQ(channel->command_line("update_thumbnail \"/a b/c.jpg\"", reply, message), 0);
    EXPECT_EQ(reply.at("thumbnail_path"), "/a b/c_thumb.jpg");
    EXPECT_EQ(reply.at("size"), "160x120");
    // A 100000-byte line checks that a long request is written whole and answered whole.
    const std::string long_text(100000, 'l');
    ASSERT_EQ(channel->command_line(("echo " + long_text).c_str(), reply, message), 0);
    EXPECT_EQ(reply.at("echo"), long_text);
    channel->close();
    // The requests arrive in order, each ended by a line feed, followed by the "exit" line close
    // sends; the long line arrives unsplit.
    EXPECT_EQ(this->m_folder.requests(), "update_thumbnail \"/a b/c.jpg\"\necho " + long_text + "\nexit\n");
    // The backend was started with the argument list the form prescribes.
    EXPECT_EQ(this->m_folder.arguments(), this->m_folder.expected_arguments());
}

TYPED_TEST_P(BackendChannel, ChannelWithoutItsInterpreterFailsEveryCall)
{
    // Made but not opened, so the interpreter can be swapped before the first start.
    std::unique_ptr<ChildProcessPipe> channel = TypeParam::make(this->m_folder);
    channel->set_interpreter(this->m_folder.path("no-such-python"));
    // Starting a missing interpreter fails open with code 3 and the form's start text.
    EXPECT_EQ(channel->open(), 3);
    EXPECT_STREQ(channel->error(), TypeParam::kStartText);
    std::map<std::string, std::string> reply;
    std::string message = "earlier";
    // With no backend the command fails as a write failure and empties the caller's message.
    EXPECT_EQ(channel->command_line("echo a", reply, message), 3);
    EXPECT_STREQ(channel->error(), channel_suite::kWriteFailed);
    EXPECT_EQ(message, "");
    std::string text;
    // Reading a result with no backend gives the form's dead-backend text rather than the write
    // text.
    EXPECT_EQ(channel->get_json_result(text), 3);
    EXPECT_STREQ(channel->error(), TypeParam::kDeadText);
    // Stdout is captured to show that close prints no report when no backend ever ran.
    testing::internal::CaptureStdout();
    channel->close();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(this->m_folder.requests(), "");
}

TYPED_TEST_P(BackendChannel, WriteToEndedBackendFailsWithoutKillingUs)
{
    // "exit-at-start" ends the backend right after open succeeds.
    auto channel = this->Opened("exit-at-start");
    const pid_t backend = channel->backend_pid();
    // Waiting for the end first makes the write meet a pipe with no reader, which raises SIGPIPE
    // unless it is ignored or blocked; reaching the next check shows the test process survived.
    ASSERT_TRUE(WaitUntilEnded(backend));
    std::string text;
    // A 200000-byte request, far longer than any echo in the table.
    EXPECT_EQ(channel->run_command(("echo " + std::string(200000, 'w')).c_str(), text), 3);
    EXPECT_STREQ(channel->error(), channel_suite::kWriteFailed);
    EXPECT_EQ(channel->get_json_result(text), 3);
    EXPECT_STREQ(channel->error(), TypeParam::kDeadText);
    channel->close();
    // Close still reaps the ended backend.
    EXPECT_TRUE(ProcessGone(backend));
}

TYPED_TEST_P(BackendChannel, TimedOutBackendIsEndedSoNoLateReplyAnswersAnother)
{
    auto channel = this->Opened("silent");
    // A 200 ms timeout keeps the test short against a backend that never answers.
    channel->set_reply_timeout_ms(200);
    const pid_t backend = channel->backend_pid();
    Json::Value reply;
    EXPECT_EQ(channel->run_command("echo first", reply), 3);
    EXPECT_STREQ(channel->error(), channel_suite::kReadFailed);
    // A zero pid after the timeout shows the channel ended that backend instead of keeping it for
    // later replies.
    EXPECT_EQ(channel->backend_pid(), 0);
    EXPECT_TRUE(ProcessGone(backend));
    // The next request has a backend of its own, as silent.
    EXPECT_EQ(channel->run_command("echo second", reply), 3);
    EXPECT_STREQ(channel->error(), channel_suite::kReadFailed);
    // The failed exchange leaves the Json::Value null.
    EXPECT_TRUE(reply.isNull());
}

// Each way a backend can end is followed by a request that must start a new backend.
TYPED_TEST_P(BackendChannel, ARequestAfterTheBackendEndedStartsItAgain)
{
    using Ending = std::function<void(ChildProcessPipe&)>;
    // Table of endings; each one runs on a channel opened with the given modes.
    const struct {
        const char* how;
        const char* modes;  // of the backend that ends
        Ending end;
    } cases[] = {
        {"killed", "",
         [](ChildProcessPipe& channel) {
             // The pid is read before the kill, since the channel reports it.
             const pid_t backend = channel.backend_pid();
             kill(backend, SIGKILL);
             // Waiting until the process is gone keeps the next request from racing its death.
             ASSERT_TRUE(WaitUntilEnded(backend));
         }},
        {"timed out", "silent",
         [](ChildProcessPipe& channel) {
             // The short timeout ends the silent backend quickly.
             channel.set_reply_timeout_ms(200);
             std::string text;
             EXPECT_EQ(channel.run_command("echo lost", text), 3);
             // Back to the default so the restarted backend's exchange is not held to 200 ms.
             channel.set_reply_timeout_ms(0);
         }},
        {"left before its reply", "exit-before-reply",
         [](ChildProcessPipe& channel) {
             std::string text;
             EXPECT_EQ(channel.run_command("echo lost", text), 3);
         }},
        // The next request must not be written to a backend still on its way out.
        {"left before its reply, lingering", "exit-before-reply linger-on-exit",
         [](ChildProcessPipe& channel) {
             std::string text;
             EXPECT_EQ(channel.run_command("echo lost", text), 3);
         }},
    };
    // Each case opens a new channel, but all share the fixture's folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto channel = this->Opened(c.modes);
        const pid_t first = channel->backend_pid();
        c.end(*channel);
        // Plain modes, so the backend started next answers normally.
        this->m_folder.set_modes("");

        // A start that fails fails that request alone, as any write to no backend.
        channel->set_interpreter(this->m_folder.path("no-such-python"));
        std::map<std::string, std::string> reply;
        std::string message;
        // Started with a missing interpreter, the restart fails only this request, with
        // kWriteFailed.
        EXPECT_EQ(channel->command_line("update_thumbnail \"/p/a.jpg\"", reply, message), 3);
        EXPECT_STREQ(channel->error(), channel_suite::kWriteFailed);

        // The first expected argument restores the interpreter, so the next request starts a
        // working backend.
        channel->set_interpreter(this->m_folder.expected_arguments()[0]);
        ASSERT_EQ(channel->command_line("update_thumbnail \"/p/a.jpg\"", reply, message), 0) << channel->error();
        EXPECT_EQ(reply.at("thumbnail_path"), "/p/a_thumb.jpg");
        // A different pid shows the request started a new backend, and the old one has been
        // reaped.
        EXPECT_NE(channel->backend_pid(), first);
        EXPECT_TRUE(ProcessGone(first));
        EXPECT_EQ(this->m_folder.arguments(), this->m_folder.expected_arguments());
        // Opening while a backend runs is refused, so one channel never holds two backends.
        EXPECT_EQ(channel->open(), 3) << "one backend at a time";
        const pid_t second = channel->backend_pid();
        // Captured only to keep close's report out of the test output.
        testing::internal::CaptureStdout();
        channel->close();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ProcessGone(second));
    }
}

TYPED_TEST_P(BackendChannel, OutputThatAnswersNoRequestIsDroppedAndLogged)
{
    // A second reply written in the form's terminator, the output the fake adds after its real
    // reply.
    const auto second_reply = [](const std::string& echo) {
        return R"({"echo":")" + echo + R"(","status":"ok"})" + TypeParam::kTerminator;
    };
    // The stray text the "stray-lines" mode writes, whatever was echoed.
    const auto chatter = [](const std::string&) { return std::string("fake backend chatter\n"); };
    const struct {
        const char* modes;
        std::function<std::string(const std::string& echo)> dropped;  // after the reply to echo
    } cases[] = {{"reply-twice", second_reply}, {"reply-twice=at-once", second_reply}, {"stray-lines", chatter}};
    // Each logged line starts with this text and ends with the dropped output as QuotedLine
    // renders it.
    const std::string told = "the backend wrote what answers no request; it is dropped: ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modes);
        auto channel = this->Opened(c.modes);
        std::vector<std::string> logged;
        // The callback only appends, so the order of logged lines is the order the channel dropped
        // them.
        channel->set_unanswered_output_log([&logged](const std::string& line) { logged.push_back(line); });
        std::map<std::string, std::string> reply;
        std::string message;
        ASSERT_EQ(channel->command_line("echo first", reply, message), 0) << channel->error();
        EXPECT_EQ(reply.at("echo"), "first");
        // Waiting on the folder's sent count before the next request puts the extra output of the
        // first exchange ahead of the second request.
        ASSERT_TRUE(this->m_folder.wait_for_sent(1));
        ASSERT_EQ(channel->command_line("echo second", reply, message), 0) << channel->error();
        EXPECT_EQ(reply.at("echo"), "second");
        ASSERT_TRUE(this->m_folder.wait_for_sent(2));
        testing::internal::CaptureStdout();
        channel->close();
        testing::internal::GetCapturedStdout();
        // Exactly two drops, one per exchange, in order; neither reply was taken from the extra
        // output.
        EXPECT_EQ(logged, (std::vector<std::string>{told + QuotedLine(c.dropped("first")),
                                                    told + QuotedLine(c.dropped("second"))}));
    }
}

TYPED_TEST_P(BackendChannel, ABackendThatEndsIsNoticedThoughAProcessItStartedHoldsItsOutput)
{
    // The backend ends partway through its reply while a process it started keeps the output pipe
    // open.
    auto channel = this->Opened("exit-mid-reply orphan-holds-output");
    // A timeout of a minute makes the 30-second bound below show the end was noticed from the
    // backend itself, not from the timeout.
    channel->set_reply_timeout_ms(60000);
    const pid_t first = channel->backend_pid();
    std::string text = "untouched";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(channel->run_command("echo lost", text), 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "waited for the time-out";
    EXPECT_STREQ(channel->error(), TypeParam::kDeadText);
    // A partial reply is not written into the caller's text.
    EXPECT_EQ(text, "untouched");
    ASSERT_EQ(this->m_folder.orphan_pids().size(), 1u);
    const pid_t orphan = this->m_folder.orphan_pids()[0];
    // The orphan still being alive shows the pipe stayed held during the exchange.
    EXPECT_FALSE(ProcessGone(orphan)) << "the output was still held";

    this->m_folder.set_modes("");
    std::map<std::string, std::string> reply;
    std::string message;
    // The next request starts a fresh backend although the orphan still holds the old output.
    ASSERT_EQ(channel->command_line("echo afresh", reply, message), 0) << channel->error();
    EXPECT_EQ(reply.at("echo"), "afresh");
    EXPECT_NE(channel->backend_pid(), first);
    EXPECT_TRUE(ProcessGone(first));
    // The orphan is not the channel's to reap, so the test ends it itself.
    kill(orphan, SIGKILL);
}

TYPED_TEST_P(BackendChannel, AnExchangeUnderADeadlineGivesUpInTime)
{
    using Clock = std::chrono::steady_clock;
    auto channel = this->Opened("silent");
    Json::Value reply;
    {
        // A scoped ExchangeDeadline of 300 ms bounds the exchange even though the channel keeps
        // its own timeout.
        const ExchangeDeadline bounded(std::chrono::milliseconds(300));
        const auto start = Clock::now();
        EXPECT_EQ(channel->run_command("echo a", reply), 3);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
        EXPECT_STREQ(channel->error(), channel_suite::kReadFailed);
        // The silent backend is ended, as after a timeout.
        EXPECT_EQ(channel->backend_pid(), 0) << "its late reply can answer nothing";
    }
    // The deadline ends with its scope, leaving no current deadline on this thread.
    EXPECT_FALSE(ExchangeDeadline::current());

    // Another thread's exchange is waited for only until the deadline, and goes on.
    channel->set_reply_timeout_ms(1500);
    std::thread other([&] {
        std::string text;
        EXPECT_EQ(channel->run_command("echo other", text), 3);
    });
    // Waiting until the fake has the other request makes that exchange hold the channel before
    // this thread's call.
    ASSERT_TRUE(this->m_folder.wait_for_requests("echo other\n"));
    const pid_t backend = channel->backend_pid();
    {
        // This call waits behind the other exchange only until its deadline, then fails without
        // writing.
        const ExchangeDeadline bounded(std::chrono::milliseconds(300));
        const auto start = Clock::now();
        std::string text;
        EXPECT_EQ(channel->run_command("echo mine", text), 3);
        // Under 1200 ms, below the other exchange's 1500 ms timeout, so this call did not wait for
        // it to finish.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1200));
        EXPECT_STREQ(channel->error(), channel_suite::kWriteFailed);
        // Its giving up leaves the other thread's backend in place.
        EXPECT_EQ(channel->backend_pid(), backend);
    }
    other.join();
    // The request that gave up was never sent to the backend.
    EXPECT_EQ(this->m_folder.requests().find("echo mine"), std::string::npos);
}

TYPED_TEST_P(BackendChannel, ExchangesOfManyThreadsNeverMix)
{
    // Plain replies and replies in slow pieces, so exchanges overlap in both.
    for (const char* modes : {"", "slow"}) {
        SCOPED_TRACE(modes);
        auto channel = this->Opened(modes);
        std::atomic<int> failed{0}, mixed{0};
        std::vector<std::thread> threads;
        // 8 threads of 50 calls, 400 exchanges on one channel.
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 50; ++i) {
                    const std::string mine = "thread " + std::to_string(t) + " call " + std::to_string(i);
                    std::map<std::string, std::string> reply;
                    std::string message;
                    // Each thread echoes text unique to it and the call, so a reply meant for
                    // another thread shows up as a mismatch.
                    if (channel->command_line(("echo " + mine).c_str(), reply, message) != 0)
                        ++failed;
                    else if (reply["echo"] != mine)
                        ++mixed;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(failed.load(), 0);
        EXPECT_EQ(mixed.load(), 0);
    }
}

TYPED_TEST_P(BackendChannel, ErrorTextStaysReadableWhileOtherThreadsFail)
{
    auto channel = this->Opened();
    // Closed before the threads start, so every call fails and sets error text.
    channel->close();
    std::atomic<bool> stop{false};
    std::atomic<int> strange{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::string text;
            for (int i = 0; i < 200; ++i)
                (t % 2 ? channel->run_command("echo a", text) : channel->get_json_result(text));
        });
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!stop.load()) {
                const std::wstring seen = channel->error();
                // The only texts a reader may see are empty, the write failure and the form's
                // dead-backend text; a torn or foreign text counts as strange.
                if (seen != L"" && seen != channel_suite::kWriteFailed && seen != TypeParam::kDeadText)
                    ++strange;
            }
        });
    // The callers are joined before the readers are stopped, so reading overlaps every failing
    // call.
    for (int t = 0; t < 4; ++t)
        threads[t].join();
    stop.store(true);
    for (std::size_t t = 4; t < threads.size(); ++t)
        threads[t].join();
    EXPECT_EQ(strange.load(), 0);
}

TYPED_TEST_P(BackendChannel, CloseReportsHowTheBackendEnded)
{
    struct Row {
        const char* modes;
        int reported;  // -1: nothing to report, "exit" could not be sent
    };
    // A normal exit, a chosen status, and a backend already gone before close.
    for (const Row& row : {Row{"", 0}, Row{"exit-status=7", 7}, Row{"exit-at-start", -1}}) {
        SCOPED_TRACE(row.modes);
        FakeBackendFolder folder(TypeParam::kLayout);
        folder.set_modes(row.modes);
        auto channel = TypeParam::make(folder);
        ASSERT_EQ(channel->open(), 0);
        if (row.reported < 0) {
            // Waiting for the end makes close find no backend to send "exit" to.
            ASSERT_TRUE(WaitUntilEnded(channel->backend_pid()));
        }
        const pid_t backend = channel->backend_pid();
        testing::internal::CaptureStdout();
        channel->close();
        // A second close prints nothing more, so the captured text is one report at most.
        channel->close();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  row.reported < 0 ? "" : TypeParam::close_report(row.reported));
        EXPECT_TRUE(ProcessGone(backend));
    }
}

TYPED_TEST_P(BackendChannel, DestroyingClosesWhatTheOwnerLeftOpen)
{
    auto channel = this->Opened();
    const pid_t backend = channel->backend_pid();
    testing::internal::CaptureStdout();
    // Destruction alone must close: it prints the report for status 0 and sends only "exit".
    channel.reset();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), TypeParam::close_report(0));
    EXPECT_EQ(this->m_folder.requests(), "exit\n");
    EXPECT_TRUE(ProcessGone(backend));
}

TYPED_TEST_P(BackendChannel, CloseKillsBackendThatIgnoresExit)
{
    // The backend ignores both the exit request and SIGTERM, so only SIGKILL ends it.
    auto channel = this->Opened("ignore-exit ignore-sigterm");
    std::string text;
    ASSERT_EQ(channel->run_command("echo a", text), 0);
    const pid_t backend = channel->backend_pid();
    testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    channel->close();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), TypeParam::close_report(SIGKILL));
    // The bounds put the kill after about five seconds of waiting, and well before seven.
    EXPECT_GE(took, std::chrono::milliseconds(4900));
    EXPECT_LT(took, std::chrono::milliseconds(7000));
    EXPECT_TRUE(ProcessGone(backend));
    // After close the channel holds no backend pid.
    EXPECT_EQ(channel->backend_pid(), 0);
}

TYPED_TEST_P(BackendChannel, CloseEndsExchangeWaitingOnSilentBackend)
{
    auto channel = this->Opened("silent");
    const pid_t backend = channel->backend_pid();
    int code = -1;
    std::wstring error;
    // This thread blocks in an exchange with the silent backend while the main thread closes.
    std::thread waiting([&] {
        std::map<std::string, std::string> reply;
        std::string message;
        code = channel->command_line("echo waiting", reply, message);
        error = channel->error();
    });
    // Close starts only once the request has reached the fake, so the exchange is surely waiting.
    ASSERT_TRUE(this->m_folder.wait_for_requests("echo waiting\n"));
    const auto start = std::chrono::steady_clock::now();
    channel->close();
    const auto took = std::chrono::steady_clock::now() - start;
    waiting.join();
    EXPECT_EQ(code, 3);
    // The waiting exchange ends with the read failure once close ends the backend, about five
    // seconds in.
    EXPECT_EQ(error, channel_suite::kReadFailed);
    EXPECT_GE(took, std::chrono::milliseconds(4900));
    EXPECT_LT(took, std::chrono::milliseconds(7000));
    EXPECT_TRUE(ProcessGone(backend));
    std::string text;
    // After close a request is refused as a write failure; unlike a backend that ended by itself,
    // no new backend is started.
    EXPECT_EQ(channel->run_command("echo after", text), 3);
    EXPECT_STREQ(channel->error(), channel_suite::kWriteFailed);
}

TYPED_TEST_P(BackendChannel, OpenAndCloseLeaveNoChildAndNoDescriptor)
{
    // Counted once before the cycles, so any descriptor a cycle leaks shows in the final count.
    const int before = CountOpenDescriptors();
    // 50 cycles of make, open, echo and close on the same folder.
    for (int cycle = 0; cycle < 50; ++cycle) {
        auto channel = TypeParam::make(this->m_folder);
        ASSERT_EQ(channel->open(), 0);
        std::string text;
        ASSERT_EQ(channel->run_command("echo a", text), 0);
        testing::internal::CaptureStdout();
        channel->close();
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(CountOpenDescriptors(), before);
    // Every backend started was also reaped.
    EXPECT_TRUE(NoChildrenLeft());
}

TYPED_TEST_P(BackendChannel, BackendHoldsNoOtherChannelsPipes)
{
    // A folder of its own, so each backend's descriptor listing is kept apart.
    FakeBackendFolder other_folder(TypeParam::kLayout);
    auto first = TypeParam::make(other_folder);
    ASSERT_EQ(first->open(), 0);
    auto second = this->Opened();
    std::string text;
    ASSERT_EQ(first->run_command("echo a", text), 0);
    ASSERT_EQ(second->run_command("echo a", text), 0);
    // Finds the line for fd in the listing of "fd target" lines and returns the target, or an
    // empty string if there is none.
    const auto target_of = [](const std::string& descriptors, const std::string& fd) {
        const std::size_t at = descriptors.find(fd + " ");
        return at == std::string::npos ? std::string() : descriptors.substr(at + fd.size() + 1,
                                                                           descriptors.find('\n', at) - at - fd.size() - 1);
    };
    const std::string first_fds = other_folder.descriptors(), second_fds = this->m_folder.descriptors();
    for (const char* fd : {"0", "1"}) {
        const std::string pipe = target_of(first_fds, fd);
        // Standard input and output of the first backend must be pipes.
        ASSERT_EQ(pipe.rfind("pipe:", 0), 0u) << first_fds;
        // The second backend must not hold either of the first backend's pipes.
        EXPECT_EQ(second_fds.find(pipe), std::string::npos) << second_fds;
        // Standard error must be neither channel pipe.
        EXPECT_NE(target_of(first_fds, "2"), pipe) << "standard error is a channel pipe";
    }
}

// Every TYPED_TEST_P above must be listed here, or the typed suite fails when it is instantiated.
REGISTER_TYPED_TEST_SUITE_P(BackendChannel, AnswersEveryFakeModeAsTheFormShould,
                            StartsBackendAsTheFormSaysAndSendsLinesWhole, ChannelWithoutItsInterpreterFailsEveryCall,
                            WriteToEndedBackendFailsWithoutKillingUs,
                            TimedOutBackendIsEndedSoNoLateReplyAnswersAnother,
                            ARequestAfterTheBackendEndedStartsItAgain,
                            OutputThatAnswersNoRequestIsDroppedAndLogged,
                            ABackendThatEndsIsNoticedThoughAProcessItStartedHoldsItsOutput,
                            AnExchangeUnderADeadlineGivesUpInTime,
                            ExchangesOfManyThreadsNeverMix,
                            ErrorTextStaysReadableWhileOtherThreadsFail, CloseReportsHowTheBackendEnded,
                            DestroyingClosesWhatTheOwnerLeftOpen,
                            CloseKillsBackendThatIgnoresExit, CloseEndsExchangeWaitingOnSilentBackend,
                            OpenAndCloseLeaveNoChildAndNoDescriptor, BackendHoldsNoOtherChannelsPipes);
