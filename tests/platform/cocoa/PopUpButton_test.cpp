/*
 * Tests the selection rules of PopUpButton and the state that PopUpButton and Button record into a
 * RecordingUi. Adding the first item selects it. An out-of-range index leaves the selection as it
 * was. Emptying the menu resets the selection to -1. Each recorded change carries the control's
 * whole state.
 */
#include "Button.h"
#include "PopUpButton.h"

#include <gtest/gtest.h>

using cocoa::PopUpButton;
using cocoa::RecordingUi;

TEST(PopUpButton, TheFirstItemAddedIsSelectedAndEmptyingForgetsTheSelection)
{
    RecordingUi ui;
    PopUpButton menu(ui, "cards");
    EXPECT_EQ(menu.IndexOfSelectedItem(), -1);
    EXPECT_EQ(menu.TitleOfSelectedItem(), "");

    menu.AddItemWithTitle("NO NAME");
    menu.AddItemWithTitle("MORVEL");
    EXPECT_EQ(menu.IndexOfSelectedItem(), 0);
    menu.SelectItemAtIndex(1);
    // Both 2 and -1 lie outside the two items, so the selection stays at index 1.
    menu.SelectItemAtIndex(2);
    menu.SelectItemAtIndex(-1);
    EXPECT_EQ(menu.TitleOfSelectedItem(), "MORVEL");

    menu.SetEnabled(false);
    // The last "popup" record, written by SetEnabled, holds the name, the items, the selection and
    // the enabled flag together.
    const Json::Value shown = ui.OfKind("popup").back();
    EXPECT_EQ(shown["popup"], "cards");
    EXPECT_EQ(shown["items"][1], "MORVEL");
    EXPECT_EQ(shown["selected"], 1);
    EXPECT_EQ(shown["enabled"], false);

    menu.RemoveAllItems();
    EXPECT_TRUE(menu.ItemTitles().empty());
    EXPECT_EQ(menu.IndexOfSelectedItem(), -1);
}

TEST(PopUpButton, AButtonShowsWhenItIsEnabled)
{
    RecordingUi ui;
    cocoa::Button button(ui, "install");
    EXPECT_TRUE(button.IsEnabled());
    button.SetEnabled(false);
    EXPECT_FALSE(button.IsEnabled());
    // Building the button records nothing, so the one "button" record comes from
    // SetEnabled(false).
    ASSERT_EQ(ui.OfKind("button").size(), 1u);
    EXPECT_EQ(ui.OfKind("button")[0]["button"], "install");
    EXPECT_EQ(ui.OfKind("button")[0]["enabled"], false);
}
