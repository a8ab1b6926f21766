/*
 * Tests that the Cocoa-style controls record each visible change into a RecordingUi as a kind
 * paired with a JSON value. A window closes at most once, and PerformClose first asks the
 * should-close handler. An Alert's RunModal returns the next scripted answer or else button 0, and
 * a sheet is recorded as a "sheet" tied to its window. An OpenPanel accepts a queued answer only
 * when the path exists and is of a kind the panel may choose. Each answer it takes is used up.
 */
#include "Alert.h"
#include "Button.h"
#include "Controls.h"
#include "OpenPanel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"

using namespace cocoa;

TEST(Controls, ChangesShowAsUiItems)
{
    RecordingUi ui;
    Window window(ui, "main");
    TextField label(ui, "startupLabel");
    MenuItem quit(ui, "quit");
    int closed = 0;
    // The close handler runs at most once, on the first Close.
    window.SetCloseHandler([&] { ++closed; });

    window.SetTitle("Morvel");
    label.SetStringValue("Loading");
    label.SetHidden(true);
    quit.SetTitle("Quit Morvel");
    window.Close();
    // A second Close on a closed window records nothing and does not call the handler again.
    window.Close();

    // Exactly five records are expected: title, text, hidden, menu and a window "close". The
    // repeated Close adds none.
    const auto items = ui.Items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].first, "title");
    EXPECT_EQ(items[0].second["title"].asString(), "Morvel");
    EXPECT_EQ(items[1].second["text"].asString(), "Loading");
    EXPECT_TRUE(items[2].second["hidden"].asBool());
    EXPECT_EQ(items[3].first, "menu");
    EXPECT_EQ(items[3].second["item"].asString(), "quit");
    EXPECT_EQ(items[4].first, "window");
    EXPECT_EQ(items[4].second["action"].asString(), "close");
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(window.IsClosed());
    EXPECT_TRUE(label.IsHidden());
}

// The user's close asks the window's delegate first; its owner may close it later.
TEST(Controls, ThePerformedCloseWaitsForTheDelegatesYes)
{
    RecordingUi ui;
    Window window(ui, "main");
    bool allow = false;
    int asked = 0, closed = 0;
    window.SetShouldCloseHandler([&] {
        ++asked;
        return allow;
    });
    window.SetCloseHandler([&] { ++closed; });
    // The handler returns false, so the window stays open and no "close" is recorded.
    window.PerformClose();
    EXPECT_FALSE(window.IsClosed());
    EXPECT_TRUE(ui.Items().empty());
    allow = true;
    window.PerformClose();
    // The window is already closed, so this call neither asks the handler nor records anything,
    // which keeps asked at 2 and closed at 1.
    window.PerformClose();
    EXPECT_TRUE(window.IsClosed());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(ui.Items().size(), 1u);
    EXPECT_EQ(ui.Items()[0].second["action"].asString(), "close");
}

TEST(Alert, AQuestionTakesTheAnswerOfItsSink)
{
    RecordingUi ui;
    // The single scripted answer is used by the first alert. The second finds none left and falls
    // back to button 0.
    ui.ScriptAnswer(1);
    for (int expected : {1, 0}) {  // the scripted answer, then none left: the first button
        Alert question(ui);
        question.messageText = "File Exists";
        question.AddButton("Yes");
        question.AddButton("No");
        EXPECT_EQ(question.RunModal(), expected);
    }
    const auto asked = ui.OfKind("alert");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1]["buttons"][1].asString(), "No");
}

TEST(Alert, ModalAnswersWithTheFirstButtonAndSheetsShowOnTheirWindow)
{
    RecordingUi ui;
    Window window(ui, "main");
    Alert critical(ui);
    critical.style = AlertStyle::Critical;
    critical.messageText = "Too old";
    critical.informativeText = "Needs 10.5.8";
    critical.AddButton("Quit");
    EXPECT_EQ(critical.RunModal(), 0);

    Alert sheet(ui);
    sheet.style = AlertStyle::Informational;
    sheet.messageText = "hello";
    sheet.AddButton("Close");
    // A sheet is recorded under the kind "sheet" with its window's name, not as an "alert", so
    // only the critical alert counts as an alert below.
    sheet.BeginSheetModalForWindow(window);

    const auto alerts = ui.OfKind("alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]["style"].asString(), "critical");
    EXPECT_EQ(alerts[0]["message"].asString(), "Too old");
    EXPECT_EQ(alerts[0]["informative"].asString(), "Needs 10.5.8");
    EXPECT_EQ(alerts[0]["buttons"][0].asString(), "Quit");
    const auto sheets = ui.OfKind("sheet");
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]["window"].asString(), "main");
    EXPECT_EQ(sheets[0]["style"].asString(), "informational");
    EXPECT_EQ(sheets[0]["buttons"].size(), 1u);
}

TEST(OpenPanel, TakesQueuedAnswersThatItCouldOffer)
{
    CTempFolder folder;
    std::filesystem::create_directory(folder.path() / "scans");
    std::ofstream(folder.path() / "a.jpg") << "x";
    const std::string scans = folder.Path("scans");

    struct Case {
        const char* what;
        // Two layers of optional: an empty outer value queues nothing, and an empty inner value
        // queues a cancel.
        std::optional<std::optional<std::string>> answer;  // outer empty: nothing queued
        bool chooseFiles;
        OpenPanel::Response response;
        std::string chosen;
    };
    const Case cases[] = {
        {"nothing queued", std::nullopt, false, OpenPanel::Cancel, ""},
        {"cancel", std::optional<std::string>(), false, OpenPanel::Cancel, ""},
        {"folder", std::optional<std::string>(scans + "/"), false, OpenPanel::OK, scans},
        {"folder with dots", std::optional<std::string>(scans + "/../scans"), false, OpenPanel::OK, scans},
        {"file where folders only", std::optional<std::string>(folder.Path("a.jpg")), false, OpenPanel::Cancel, ""},
        {"file allowed", std::optional<std::string>(folder.Path("a.jpg")), true, OpenPanel::OK, folder.Path("a.jpg")},
        {"missing", std::optional<std::string>(folder.Path("gone")), false, OpenPanel::Cancel, ""},
    };
    for (const Case& c : cases) {
        RecordingUi ui;
        PanelAnswers answers;
        if (c.answer)
            answers.Queue(*c.answer);
        OpenPanel panel(ui, answers);
        panel.canChooseFiles = c.chooseFiles;
        panel.canChooseDirectories = true;
        EXPECT_EQ(panel.RunModal(), c.response) << c.what;
        const auto shown = ui.OfKind("openPanel");
        ASSERT_EQ(shown.size(), 1u) << c.what;
        if (c.response == OpenPanel::OK) {
            ASSERT_EQ(panel.Urls().size(), 1u) << c.what;
            EXPECT_EQ(panel.Urls()[0], c.chosen) << c.what;
            EXPECT_EQ(shown[0]["path"].asString(), c.chosen) << c.what;
        } else {
            EXPECT_TRUE(panel.Urls().empty()) << c.what;
            EXPECT_TRUE(shown[0]["path"].isNull()) << c.what;
        }
        // Each answer is used once.
        EXPECT_FALSE(answers.Next()) << c.what;
    }
}

TEST(Controls, AButtonShowsItsWholeStateOnEachChange)
{
    RecordingUi ui;
    // Building the button records nothing, so the two "button" records come from SetEnabled and
    // SetTitle. Each record carries both title and enabled.
    Button logout(ui, "logoutButton", "Log out");
    Window window(ui, "main");
    logout.SetEnabled(false);
    logout.SetTitle("Not Ann?");
    window.Center();
    const auto buttons = ui.OfKind("button");
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]["button"].asString(), "logoutButton");
    EXPECT_EQ(buttons[0]["title"].asString(), "Log out");
    EXPECT_FALSE(buttons[0]["enabled"].asBool());
    // The title change still reports enabled as false, showing that every record holds the full
    // state.
    EXPECT_EQ(buttons[1]["title"].asString(), "Not Ann?");
    EXPECT_FALSE(buttons[1]["enabled"].asBool());
    EXPECT_EQ(ui.OfKind("window").back()["action"].asString(), "center");
    EXPECT_FALSE(logout.IsEnabled());
}
