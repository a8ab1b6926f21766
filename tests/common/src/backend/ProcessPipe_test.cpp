/*
 * Drives command_line and run_command through a ScriptedPipe, which plays one scripted step per
 * command and records the lines sent. The codes are 0 for success and 3 for any failure. The map
 * form merges every reply member as text, and the list form appends a result array. run_command
 * hands on the raw reply without looking at status.
 */
#include "ProcessPipe.h"

#include "ScriptedPipe.h"

#include <gtest/gtest.h>


namespace {

using Fields = std::map<std::string, std::string>;
using Strings = std::vector<std::string>;

ScriptedPipe::Step Reply(const char* json) { return {json}; }
// The second field makes the write fail and the third the read, as the run_command test bears out
// by counting reads.
const ScriptedPipe::Step kWriteFails{"", true, false};
const ScriptedPipe::Step kReadFails{"", false, true};

}  // namespace

TEST(BackendProcessPipe, MapFormKeepsTheCallersEntriesAndReportsFailures)
{
    struct Case {
        const char* name;
        ScriptedPipe::Step step;
        Fields before;
        int code;
        Fields after;
        std::string message;  // the caller's message starts as "earlier"
    };
    // Success needs status to be the string ok. On failure the caller's message comes from the
    // map's message entry, which is inserted empty when the reply had none, so an entry already in
    // the map before the call is what gets handed on.
    const Case cases[] = {
        {"success adds every member as text", Reply(R"({"status":"ok","size":"4x3","flag":true,"none":null})"),
         {{"kept", "1"}}, 0, {{"kept", "1"}, {"status", "ok"}, {"size", "4x3"}, {"flag", "true"}, {"none", ""}},
         "earlier"},
        {"members replace entries of the same name", Reply(R"({"status":"ok","path":"/new"})"),
         {{"path", "/old"}, {"status", "stale"}}, 0, {{"path", "/new"}, {"status", "ok"}}, "earlier"},
        {"backend refusal hands on its message", Reply(R"({"status":"error","message":"no disk"})"), {}, 3,
         {{"status", "error"}, {"message", "no disk"}}, "no disk"},
        {"status true is no success", Reply(R"({"status":true})"), {}, 3, {{"status", "true"}, {"message", ""}},
         ""},
        {"reply without status gains empty status and message", Reply(R"({"path":"/p"})"), {}, 3,
         {{"path", "/p"}, {"status", ""}, {"message", ""}}, ""},
        {"failed exchange adds only an empty message", kReadFails, {{"kept", "1"}}, 3,
         {{"kept", "1"}, {"message", ""}}, ""},
        {"failed write too", kWriteFails, {}, 3, {{"message", ""}}, ""},
        {"a message already in the map is what a failure hands on", kReadFails, {{"message", "old"}}, 3,
         {{"message", "old"}}, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPipe channel({c.step});
        Fields reply = c.before;
        std::string message = "earlier";
        EXPECT_EQ(channel.command_line("cmd \"a b\"", reply, message), c.code);
        EXPECT_EQ(reply, c.after);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(channel.lines, Strings{"cmd \"a b\""});
    }
}

TEST(BackendProcessPipe, ListFormAppendsResultAndLeavesMessageUnlessTheReplyHasOne)
{
    struct Case {
        const char* name;
        ScriptedPipe::Step step;
        int code;
        Strings list;  // starts as {"earlier"}
        std::string message;  // starts as "earlier"
    };
    // On success the message is left alone. On a refusal the list is left alone and the message
    // changes only if the reply carries one. Elements that are not strings become their text, so
    // false and 7 come out as "false" and "7".
    const Case cases[] = {
        {"result elements appended in order", Reply(R"({"status":"ok","result":["b","a",false,7]})"), 0,
         {"earlier", "b", "a", "false", "7"}, "earlier"},
        {"no result", Reply(R"({"status":"ok"})"), 0, {"earlier"}, "earlier"},
        {"result that is no array", Reply(R"({"status":"ok","result":{"a":"b"}})"), 0, {"earlier"}, "earlier"},
        {"refusal with message", Reply(R"({"status":"error","message":"busy","result":["x"]})"), 3, {"earlier"},
         "busy"},
        {"refusal without message", Reply(R"({"status":"error"})"), 3, {"earlier"}, "earlier"},
        {"reply without status", Reply(R"({"result":["x"]})"), 3, {"earlier"}, "earlier"},
        {"root that is no object", Reply(R"(["ok"])"), 3, {"earlier"}, "earlier"},
        {"failed exchange", kReadFails, 3, {"earlier"}, "earlier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPipe channel({c.step});
        Strings list{"earlier"};
        std::string message = "earlier";
        EXPECT_EQ(channel.command_line("stitch_list", list, message), c.code);
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(message, c.message);
    }
}

TEST(BackendProcessPipe, RunCommandReadsOnlyAfterAWriteAndKeepsTheLastFailureText)
{
    // The four steps are taken in order, one per run_command call.
    ScriptedPipe channel({kWriteFails, Reply(R"({"status":"error"})"), kReadFails, Reply("{}")});
    std::string text = "before";
    Json::Value value;
    EXPECT_EQ(channel.run_command("one", text), 3);
    // A failed write means no read is tried, so the second step is still the next one.
    EXPECT_EQ(channel.reads, 0);
    EXPECT_EQ(text, "before");
    EXPECT_STREQ(channel.error(), ScriptedPipe::kWriteFailure);
    // run_command does not look at status
    EXPECT_EQ(channel.run_command("two", text), 0);
    EXPECT_EQ(text, R"({"status":"error"})");
    // error() keeps the last failure's text; a success does not clear it.
    EXPECT_STREQ(channel.error(), ScriptedPipe::kWriteFailure);
    // The Json::Value overload goes through the same exchange, so a failed read gives 3 and
    // replaces the kept failure text.
    EXPECT_EQ(channel.run_command("three", value), 3);
    EXPECT_STREQ(channel.error(), ScriptedPipe::kReadFailure);
    EXPECT_EQ(channel.run_command("four", value), 0);
    // The empty JSON object parses into an object value.
    EXPECT_TRUE(value.isObject());
    EXPECT_STREQ(channel.error(), ScriptedPipe::kReadFailure);
}
