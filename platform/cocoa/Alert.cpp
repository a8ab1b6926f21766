/*
 * Turns an alert's style, texts and buttons into one set of fields and hands it to the UiSink. It
 * is either asked as "alert", which waits for an answer, or shown as "sheet" with the window's
 * name, which does not wait.
 */
#include "Alert.h"

namespace cocoa {
namespace {

const char* StyleName(AlertStyle style)
{
    switch (style) {
    case AlertStyle::Informational:
        return "informational";
    case AlertStyle::Critical:
        return "critical";
    case AlertStyle::Warning:
        break;
    }
    // Warning gives "warning", and so does any value outside the three named styles.
    return "warning";
}

}  // namespace

Json::Value Alert::Fields() const
{
    Json::Value fields;
    fields["style"] = StyleName(style);
    fields["message"] = messageText;
    fields["informative"] = informativeText;
    Json::Value buttons(Json::arrayValue);
    for (const std::string& title : m_buttons)
        buttons.append(title);
    fields["buttons"] = buttons;
    return fields;
}

int Alert::RunModal()
{
    return m_ui.Ask("alert", Fields());
}

void Alert::BeginSheetModalForWindow(const Window& window)
{
    Json::Value fields = Fields();
    fields["window"] = window.Name();
    m_ui.Show("sheet", fields);
}

}  // namespace cocoa
