/*
 * Reports the panel to a UiSink. The panel is shown as soon as it is made, and each update sends
 * the current file's name with its sent and total bytes. m_shown lets only the first stopProgress
 * hide it.
 */
#include "UploadProgressPanel.h"

UploadProgressPanel::UploadProgressPanel(cocoa::UiSink& ui, cocoa::NotificationCenter& center)
    : m_ui(ui), m_center(center)
{
    windowDidLoad();
}

void UploadProgressPanel::windowDidLoad()
{
    m_shown = true;
    ShowAction("center");
}

void UploadProgressPanel::ShowAction(const char* action)
{
    Json::Value fields;
    fields["action"] = action;
    m_ui.Show("progressPanel", fields);
}

void UploadProgressPanel::startProgressForFile(const std::string& name, int)
{
    m_name = name;
    // Sending 0 of 0 shows the file as starting; the index is unused.
    updateProgress(0, 0);
}

void UploadProgressPanel::updateProgress(uint64_t written, uint64_t total)
{
    Json::Value fields;
    fields["file"] = m_name;
    fields["sent"] = Json::UInt64(written);
    fields["total"] = Json::UInt64(total);
    m_ui.Show("progress", fields);
}

void UploadProgressPanel::stopProgress()
{
    if (!m_shown)
        return;
    m_shown = false;
    ShowAction("orderOut");
}

void UploadProgressPanel::cancelButton()
{
    m_center.Post("CancelUpload", this);
    stopProgress();
}
