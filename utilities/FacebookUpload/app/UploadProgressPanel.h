#pragma once
// The utility's progress panel: the current picture's name and the bytes sent of its
// body (no percentage); its cancel button posts "CancelUpload".

#include "NotificationCenter.h"
#include "ProgressPanel.h"
#include "UiSink.h"

class UploadProgressPanel final : public facebook::IProgressPanel {
public:
    // Shown, centred over its parent window, as it is made.
    UploadProgressPanel(cocoa::UiSink& ui, cocoa::NotificationCenter& center);

    void startProgressForFile(const std::string& name, int index) override;
    void updateProgress(uint64_t written, uint64_t total) override;
    void stopProgress() override;
    void cancelButton();

private:
    void windowDidLoad();
    void ShowAction(const char* action);

    cocoa::UiSink& m_ui;
    cocoa::NotificationCenter& m_center;
    std::string m_name;
    bool m_shown = false;
};
