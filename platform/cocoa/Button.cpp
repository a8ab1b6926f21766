/*
 * Each setter stores its value, then sends the full title and enabled state, so the sink always
 * gets the whole button.
 */
#include "Button.h"

namespace cocoa {

void Button::SetTitle(const std::string& title)
{
    m_title = title;
    ShowState();
}

void Button::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    ShowState();
}

void Button::ShowState()
{
    Json::Value fields;
    fields["button"] = m_name;
    fields["title"] = m_title;
    fields["enabled"] = m_enabled;
    m_ui.Show("button", fields);
}

}  // namespace cocoa
