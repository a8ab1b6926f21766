#pragma once
// ManageStitching: made on the stitching thread for one stitch. It runs CStitching
// with a status dialog of its own, and turns the panel's "CancelStitching" into that
// dialog's cancel flag. When it goes it stops listening and drops the dialog, which
// tells the panel to hide.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NotificationCenter.h"
#include "PanorellStatusDlg.h"
#include "Stitching.h"

struct StitchingEnvironment {
    cocoa::NotificationCenter& center;
    StitchingScreen screen;
    std::string applicationFolder;  // the folder holding the program, ending in "/"
};

class ManageStitching {
public:
    explicit ManageStitching(StitchingEnvironment environment);
    ~ManageStitching();
    ManageStitching(const ManageStitching&) = delete;
    ManageStitching& operator=(const ManageStitching&) = delete;

    // One stitch of the scans, in the order given, into `output`. True when the
    // picture was written; LastEnd tells why not. Throws CEngineError when the stitch
    // fails.
    bool manageStitchingWithFiles(const std::vector<std::string>& files, const std::string& output);

    // Sets the running stitch's cancel flag; nothing when no stitch is under way.
    void handleCancelStitching(const cocoa::Notification& notification);

    StitchEnd LastEnd() const { return m_end; }
    bool PictureLacksScans() const { return m_lacksScans; }
    // What went wrong without stopping the stitch, also when it threw.
    const std::vector<std::string>& Notes() const { return m_notes; }

private:
    StitchingEnvironment m_environment;
    cocoa::NotificationCenter::ObserverId m_observer = 0;
    // The dialog is made on the stitching thread and read by the cancel on the main
    // thread; the lock keeps the two apart.
    std::mutex m_dialogMutex;
    std::unique_ptr<panorell::CStatusDlg> m_dialog;
    bool m_stitching = false;
    StitchEnd m_end = StitchEnd::Canceled;
    bool m_lacksScans = false;
    std::vector<std::string> m_notes;
};
