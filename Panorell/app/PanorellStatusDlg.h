#pragma once
// Panorell's status dialog: the engine's dialog, whose window is the progress panel.
// It tells the panel everything through notifications, on the thread that runs the
// stitch: "ShowWindow", an "UpdateProgress" per report of the engine, and
// "HideWindow" when it goes, saying whether the picture was written.

#include "NotificationCenter.h"
#include "StatusDlg.h"

namespace panorell {

class CStatusDlg final : public ::CStatusDlg {
public:
    explicit CStatusDlg(cocoa::NotificationCenter& center) : m_center(center) {}
    ~CStatusDlg() override;

    void ShowWindow() override;
    void UpdateProgress(int stage, int count, int max) override;
    // The stitch has written its picture: the panel shows it whole when it hides.
    void PictureWritten() { m_pictureWritten = true; }

private:
    cocoa::NotificationCenter& m_center;
    bool m_pictureWritten = false;
};

}  // namespace panorell
