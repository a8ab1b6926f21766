#pragma once
// NSPopUpButton: a menu of titled items with one selected. The first item added is
// selected; each change shows on the UiSink with the whole menu.

#include <string>
#include <vector>

#include "UiSink.h"

namespace cocoa {

class PopUpButton {
public:
    PopUpButton(UiSink& ui, std::string name) : m_ui(ui), m_name(std::move(name)) {}

    void RemoveAllItems();
    void AddItemWithTitle(const std::string& title);
    const std::vector<std::string>& ItemTitles() const { return m_titles; }

    // -1 when the menu is empty.
    int IndexOfSelectedItem() const { return m_selected; }
    // An index outside the menu is ignored.
    void SelectItemAtIndex(int index);
    // Empty when the menu is empty.
    std::string TitleOfSelectedItem() const;

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }

private:
    void ShowMenu();

    UiSink& m_ui;
    std::string m_name;
    std::vector<std::string> m_titles;
    int m_selected = -1;
    bool m_enabled = true;
};

}  // namespace cocoa
