/*
 * Drives ParseBackendCallArguments through a helper that turns a vector of strings into argc and
 * argv. It checks the request fields that an accepted command line fills in, and the exact error
 * text for each refused one.
 */
#include "BackendCallArguments.h"

#include <gtest/gtest.h>

namespace {

// One parse's result: whether it succeeded, the request it filled in and the error it gave.
struct Parsed {
    bool ok;
    BackendCallRequest request;
    std::string error;
};

Parsed Parse(std::vector<std::string> args)
{
    // argv[0] is the program name, which the parser is given but which is never an argument.
    args.insert(args.begin(), "backendcall");
    std::vector<const char*> argv;
    // The pointers point into args, which lives until Parse returns, so they stay valid for the
    // call.
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    Parsed p;
    p.ok = ParseBackendCallArguments(static_cast<int>(argv.size()), argv.data(), p.request, p.error);
    return p;
}

}  // namespace

TEST(BackendCallArguments, TakesEveryOptionAndTheLines)
{
    const Parsed p = Parse({"--form", "win", "--interpreter", "/py", "--folder", "/app", "--timeout-ms", "250",
                            "--as", "list", "stitch_list", "update_thumbnail \"/a b.jpg\"", "--", "--not-an-option"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.request.form, BackendForm::Win);
    EXPECT_EQ(p.request.interpreter, "/py");
    EXPECT_EQ(p.request.folder, "/app");
    EXPECT_EQ(p.request.timeout_ms, 250u);
    EXPECT_EQ(p.request.shape, ReplyShape::List);
    EXPECT_EQ(p.request.lines,
              (std::vector<std::string>{"stitch_list", "update_thumbnail \"/a b.jpg\"", "--not-an-option"}));

    const Parsed plain = Parse({"--form", "mac", "hello"});
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_EQ(plain.request.shape, ReplyShape::Text);
    // Options that are not given stay unset, and the reply shape falls back to text.
    EXPECT_FALSE(plain.request.interpreter || plain.request.folder || plain.request.timeout_ms);
    EXPECT_TRUE(Parse({"--help"}).request.help);
}

TEST(BackendCallArguments, RefusesWhatAsksForNothingSensible)
{
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"hello"}, "give --form mac or --form win"},
        {{"--form", "linux", "hello"}, "--form is mac or win, not linux"},
        {{"--form", "mac"}, "give at least one request line"},
        {{"--form", "mac", "--as"}, "--as needs a value"},
        {{"--form", "mac", "--as", "xml", "hello"}, "--as is text, json, map or list, not xml"},
        {{"--form", "mac", "--timeout-ms", "-5", "hello"}, "--timeout-ms takes a whole number of milliseconds, not -5"},
        {{"--form", "mac", "--timeout-ms", "99999999999", "hello"},
         "--timeout-ms takes a whole number of milliseconds, not 99999999999"},
        {{"--form", "mac", "--verbose", "x", "hello"}, "unknown option --verbose"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.args);
        EXPECT_FALSE(p.ok) << c.error;
        EXPECT_EQ(p.error, c.error);
    }
}
