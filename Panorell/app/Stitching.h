#pragma once
// CStitching runs one stitch of Panorell through the shared stitch core, with
// Panorell's rules: the scans in the order given, the picture where it is asked for,
// results in a "result/" folder with slashes, the log of type 2 discarded, and the
// overlap told and asked in alerts.

#include <string>
#include <vector>

#include "DisplayStrings.h"
#include "Parameter.h"
#include "StatusDlg.h"
#include "StitchCore.h"
#include "UiSink.h"
#include "WindowsParameters.h"

// Where Panorell's alerts show and where their texts come from.
struct StitchingScreen {
    cocoa::UiSink& ui;
    const CDisplayStrings& display;
};

class CStitching {
public:
    // Both folders end in "/": the one holding the program (params.txt, the default
    // results folder) and the one the picture goes to.
    CStitching(std::string appDir, std::string imageDir, StitchingScreen screen);

    // True when the picture was written. False after the no-overlap alert, a "No" to
    // going on with part of the scans, or a cancel (the question broken off included);
    // LastEnd tells which. Throws
    // CEngineError when the stitch fails.
    bool CManageStitching(const std::vector<std::string>& files, std::string output, CStatusDlg* dlg);

    StitchEnd LastEnd() const { return m_end; }
    // After a written picture: whether the adjustment left some scans out of it.
    bool PictureLacksScans() const { return m_lacksScans; }
    // What went wrong without stopping the stitch, for the person; also after a throw.
    const std::vector<std::string>& Notes() const { return m_notes; }

    CParameter m_params;
    CWindowsParameters m_resultsSettings;
    std::string m_appDir;
    std::string m_imageDir;

private:
    StitchingScreen m_screen;
    StitchEnd m_end = StitchEnd::Canceled;
    bool m_lacksScans = false;
    std::vector<std::string> m_notes;
};

// The folder of results when params.txt names none and asks for resultsLoc 2:
// "~/Desktop/results/" with the home folder in place of the tilde.
std::string DesktopResultsFolder();
