/*
 * Keeps the titles and the selected index, which is -1 when the menu is empty. Each change
 * rewrites the whole menu to the sink through ShowMenu as a "popup" line carrying the button's
 * name.
 */
#include "PopUpButton.h"

namespace cocoa {

void PopUpButton::RemoveAllItems()
{
    m_titles.clear();
    m_selected = -1;
    ShowMenu();
}

void PopUpButton::AddItemWithTitle(const std::string& title)
{
    m_titles.push_back(title);
    // Only the first item added takes the selection; later ones leave it alone.
    if (m_selected < 0)
        m_selected = 0;
    ShowMenu();
}

void PopUpButton::SelectItemAtIndex(int index)
{
    // An index outside the menu shows nothing.
    if (index < 0 || index >= static_cast<int>(m_titles.size()))
        return;
    m_selected = index;
    ShowMenu();
}

std::string PopUpButton::TitleOfSelectedItem() const
{
    // -1 gives an empty title without indexing.
    return m_selected < 0 ? std::string() : m_titles[static_cast<size_t>(m_selected)];
}

void PopUpButton::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    // The line is shown even when the state does not change.
    ShowMenu();
}

void PopUpButton::ShowMenu()
{
    Json::Value fields;
    fields["popup"] = m_name;
    Json::Value items(Json::arrayValue);
    for (const std::string& title : m_titles)
        items.append(title);
    fields["items"] = items;
    fields["selected"] = m_selected;
    fields["enabled"] = m_enabled;
    m_ui.Show("popup", fields);
}

}  // namespace cocoa
