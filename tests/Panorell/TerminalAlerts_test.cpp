/*
 * Checks alerts answered without a window: CTerminalAlerts writes each question to a CTerminalLine
 * and takes the answer from given AlertAnswers, then from an input descriptor if it is a terminal,
 * else No. An interrupt callback, polled while waiting, breaks a question off with
 * kModalResponseAbort. CDisplayStrings, the key-to-text table behind the panel's texts, is checked
 * here too.
 */
#include "TerminalAlerts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>

#include "Alert.h"
#include "DisplayStrings.h"
#include "MemoryStream.h"
#include "TempFolder.h"
#include "WaitUntil.h"

namespace {

// A question as the program puts it, answered by `alerts`.
int AskYesNo(cocoa::UiSink& alerts, const std::string& message)
{
    // Buttons are numbered in the order added: Yes is 0, No is 1.
    cocoa::Alert alert(alerts);
    alert.messageText = message;
    alert.informativeText = "Go on?";
    alert.AddButton("Yes");
    alert.AddButton("No");
    return alert.RunModal();
}

// A pipe stands in for typed input; fds[1] is the writing end.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe()
    {
        for (int fd : fds)
            if (fd >= 0)
                close(fd);
    }
    void Write(const std::string& text) { EXPECT_EQ(write(fds[1], text.data(), text.size()), (ssize_t)text.size()); }
    // Closing the writer lets a read past the typed text see end of input instead of waiting.
    void CloseWriter()
    {
        close(fds[1]);
        fds[1] = -1;
    }
};

TEST(TerminalAlerts, GivenAnswersComeFirstThenTheTerminalElseNo)
{
    // An answer for the message wins over typed text and the default answer covers other messages,
    // either shown after the question as if typed. Typed text may have leading spaces and a single
    // letter in any case, and is not echoed; nonsense repeats the question, while end of input or
    // no terminal gives No.
    const struct {
        const char* what;
        AlertAnswers answers;
        bool terminal;
        const char* typed;  // null: the input ends
        const char* message;
        int button;
        const char* shown;
    } cases[] = {
        {"answer for the message", {{{"File Exists", "Yes"}}, "No"}, true, "no\n", "File Exists", 0, "Yes\n"},
        {"answer for all", {{{"File Exists", "Yes"}}, "No"}, true, "yes\n", "Error", 1, "No\n"},
        {"typed on a terminal", {}, true, "  Y\n", "Error", 0, ""},
        {"typed again after nonsense", {}, true, "maybe\nn\n", "Error", 1, ""},
        {"input ends", {}, true, nullptr, "Error", 1, "No\n"},
        {"no terminal", {}, false, "yes\n", "Error", 1, "No\n"},
    };
    for (const auto& c : cases) {
        CMemoryStream out;
        CTerminalLine line(out.File(), false);
        Pipe input;
        if (c.typed)
            input.Write(c.typed);
        input.CloseWriter();
        CTerminalAlerts alerts(line, c.answers, input.fds[0], c.terminal, [] { return false; });
        EXPECT_EQ(AskYesNo(alerts, c.message), c.button) << c.what;
        const std::string question = std::string(c.message) + ": Go on? [Yes/No] ";
        const std::string again = std::string(c.what) == "typed again after nonsense" ? question : "";
        EXPECT_EQ(out.Text(), question + again + c.shown) << c.what;
    }
}

TEST(TerminalAlerts, CtrlCBreaksOffAWaitingQuestionWithoutAnAnswer)
{
    CMemoryStream out;
    CTerminalLine line(out.File(), true);
    // The writer stays open, so the read waits.
    Pipe input;  // nobody types
    std::atomic<bool> interrupted{false};
    std::atomic<int> polls{0};
    CTerminalAlerts alerts(line, {}, input.fds[0], true, [&] {
        ++polls;
        return interrupted.load();
    });
    std::atomic<int> answer{-1};
    CBackgroundCall asking([&] { answer = AskYesNo(alerts, "Error"); });
    // More than one poll shows the callback is checked again while the question waits.
    ASSERT_TRUE(WaitUntil([&] { return polls > 1; })) << "the question waits for its answer";
    interrupted = true;
    ASSERT_TRUE(asking.Finishes());
    EXPECT_EQ(answer, cocoa::kModalResponseAbort);
    // The broken-off question still has its line ended.
    EXPECT_EQ(out.Text(), "Error: Go on? [Yes/No] \n");
}

TEST(TerminalAlerts, AQuestionAfterCtrlCIsNotPutWhateverTheAnswersGiven)
{
    for (const AlertAnswers& answers : {AlertAnswers{}, AlertAnswers{{{"File Exists", "Yes"}}, "Yes"}}) {
        CMemoryStream out;
        CTerminalLine line(out.File(), true);
        Pipe input;
        input.Write("yes\n");
        // An interrupt already set stops the question before anything is printed or any given
        // answer is used.
        CTerminalAlerts alerts(line, answers, input.fds[0], true, [] { return true; });
        EXPECT_EQ(AskYesNo(alerts, "File Exists"), cocoa::kModalResponseAbort);
        EXPECT_EQ(out.Text(), "");
    }
}

TEST(TerminalAlerts, OneButtonAlertsArePrintedAfterTheProgressLine)
{
    CMemoryStream out;
    CTerminalLine line(out.File(), true);
    line.Redraw("Step 1 of 5", "Step 1 of 5");
    // A lone OK needs no answer, so no input, terminal or interrupt check is passed and RunModal
    // returns 0.
    CTerminalAlerts alerts(line, {}, -1, false, nullptr);
    cocoa::Alert alert(alerts);
    alert.messageText = "Error";
    alert.informativeText = "The scans do not overlap.";
    alert.AddButton("OK");
    EXPECT_EQ(alert.RunModal(), 0);
    // The progress line is ended before the message goes out.
    EXPECT_EQ(out.Text(), "\rStep 1 of 5\nError: The scans do not overlap.\n");
}

TEST(DisplayStrings, FormatsOnlyNumbersAndReadsMissingKeysAsThemselves)
{
    const CDisplayStrings display({{"LoadingImages", "Image %d of %d"},
                                   {"Odd", "%s %d%% of %d, %i then %d %n"},
                                   {"Short", "only %d"}});
    EXPECT_EQ(display.Format("LoadingImages", 2, 5), "Image 2 of 5");
    // Only %d takes a number, in turn; %% becomes %, other specifiers stay, as does a %d left
    // after the numbers run out, and extra numbers are dropped.
    EXPECT_EQ(display.Format("Odd", 1, 2), "%s 1% of 2, %i then %d %n");
    EXPECT_EQ(display.Format("Short", 7, 8), "only 7");
    EXPECT_EQ(display.Text("Missing"), "Missing");

    CTempFolder folder;
    CDisplayStrings loaded;
    std::string error;
    EXPECT_FALSE(loaded.Load(folder.Path("none.json"), error));
    std::ofstream(folder.Path("list.json")) << "[1, 2]";
    EXPECT_FALSE(loaded.Load(folder.Path("list.json"), error));
    EXPECT_EQ(error, folder.Path("list.json") + " is not a JSON object of texts");
    std::ofstream(folder.Path("Display.strings.json")) << R"({"Canceling": "Stopping", "Number": 3})";
    ASSERT_TRUE(loaded.Load(folder.Path("Display.strings.json"), error)) << error;
    EXPECT_EQ(loaded.Text("Canceling"), "Stopping");
    // A value that is not a string reads as its key, like a missing one.
    EXPECT_EQ(loaded.Text("Number"), "Number");
}

}  // namespace
