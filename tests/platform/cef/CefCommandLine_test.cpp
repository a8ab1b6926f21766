/*
 * Exercises CefCommandLine parsing from a Windows-style string and from argv, the round trip
 * through its own string, and the read-only global copy of the process arguments. Switch names
 * compare in lower case and quoted values lose their quotes. Single-dash words and anything after
 * a bare "--" are kept as plain arguments, and the "--" itself is dropped.
 */
#include "CefCommandLine.h"

#include "ProcessInfo.h"

#include <gtest/gtest.h>

using namespace cef;

namespace {

TEST(CefCommandLine, SwitchesValuesAndArgumentsFromAWindowsString)
{
    CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
    // The empty value after proxy-config= still makes it a switch, and the trailing backslash of
    // cache-path is kept in its value.
    line->InitFromString(L"\"C:\\Morvel\\winkestrix.exe\" --Multi-Threaded-Message-Loop "
                         L"--url=\"file:///C:/a b/index.html\" --proxy-config= --cache-path=c:\\x\\ "
                         L"plain -single -- --not-a-switch");
    EXPECT_EQ(line->GetProgram().ToString(), "C:\\Morvel\\winkestrix.exe");
    EXPECT_TRUE(line->HasSwitch("multi-threaded-message-loop")) << "names are compared in lower case";
    EXPECT_TRUE(line->HasSwitch("URL"));
    EXPECT_EQ(line->GetSwitchValue("url").ToString(), "file:///C:/a b/index.html");
    EXPECT_TRUE(line->HasSwitch("proxy-config"));
    EXPECT_EQ(line->GetSwitchValue("proxy-config").ToString(), "");
    EXPECT_EQ(line->GetSwitchValue("cache-path").ToString(), "c:\\x\\");
    EXPECT_FALSE(line->HasSwitch("single"));
    EXPECT_FALSE(line->HasSwitch("not-a-switch"));
    CefCommandLine::ArgumentList arguments;
    line->GetArguments(arguments);
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[0].ToString(), "plain");
    EXPECT_EQ(arguments[1].ToString(), "-single");
    EXPECT_EQ(arguments[2].ToString(), "--not-a-switch");
    // An absent switch also reads as an empty value, like proxy-config, so only HasSwitch tells
    // the two apart.
    EXPECT_EQ(line->GetSwitchValue("absent").ToString(), "");
}

TEST(CefCommandLine, ArgvAndTheRoundTripThroughItsOwnString)
{
    const char* argv[] = {"/opt/winkestrix", "--type=renderer", "--value=a \"quoted\" \\path\\", "--", "--x"};
    CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
    line->InitFromArgv(5, argv);
    EXPECT_EQ(line->GetSwitchValue("type").ToString(), "renderer");

    CefRefPtr<CefCommandLine> again = CefCommandLine::CreateCommandLine();
    // The value holds quotes and a trailing backslash, so the string must escape them for
    // InitFromString to give back the same value.
    again->InitFromString(line->GetCommandLineString());
    EXPECT_EQ(again->GetSwitchValue("value").ToString(), "a \"quoted\" \\path\\");
    CefCommandLine::ArgumentList arguments;
    again->GetArguments(arguments);
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_EQ(arguments[0].ToString(), "--x");
}

TEST(CefCommandLine, TheGlobalOneIsAReadOnlyCopyOfTheProcesssOwn)
{
    win32::SetProcessArguments({"/opt/winkestrix", "--url=C:\\a b\\\"q\"\\", "--fullscreen-enabled"});
    CefCommandLine::ResetGlobalFromProcess();
    CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
    EXPECT_TRUE(global->IsReadOnly());
    EXPECT_EQ(global->GetSwitchValue("url").ToString(), "C:\\a b\\\"q\"\\");
    // Appending to the read-only global is silently ignored, so a caller must Copy it before
    // changing it.
    global->AppendSwitch("added");
    EXPECT_FALSE(global->HasSwitch("added"));

    CefRefPtr<CefCommandLine> copy = global->Copy();
    EXPECT_FALSE(copy->IsReadOnly());
    copy->AppendSwitchWithValue("type", "renderer");
    EXPECT_TRUE(copy->HasSwitch("type"));
    // The copy is independent: a switch added to it does not reach the global line.
    EXPECT_FALSE(CefCommandLine::GetGlobalCommandLine()->HasSwitch("type"));
}

}  // namespace
