#include "Button.h"

namespace cocoa {

void Button::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    Json::Value fields;
    fields["button"] = m_name;
    fields["enabled"] = enabled;
    m_ui.Show("button", fields);
}

}  // namespace cocoa
