#pragma once
// The application: takes the scans the picker chose, names the picture after the
// first and last of them, asks before it replaces a picture, and stitches on a
// thread of its own, one stitch at a time; a written picture is opened when asked.

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ManageStitching.h"
#include "PanorellOutcome.h"
#include "Workspace.h"

// The names' order: byte by byte, case counting; <0, 0 or >0 as a is before, equal
// to or after b. The context is not used.
int intSort(const std::string& a, const std::string& b, void* context);

// The chosen scans in intSort's order.
std::vector<std::string> SortedScans(std::vector<std::string> chosen);
// "FOLDER/StitchFIRST-LAST.jpg": the folder of the scan chosen first, and the text
// before the first "." of the first and the last name in sorted order.
std::string StitchedPictureName(const std::vector<std::string>& chosen);

struct PanorellEnvironment {
    StitchingEnvironment stitching;
    cocoa::Workspace& workspace;
    bool openPicture = false;          // open the picture once written
    std::string helpFile;              // the guide
    std::function<void()> stitchEnded;  // on the stitching thread, after Outcome is set
};

class PanorellAppDelegate {
public:
    explicit PanorellAppDelegate(PanorellEnvironment environment);
    // Waits for a stitch under way.
    ~PanorellAppDelegate();
    PanorellAppDelegate(const PanorellAppDelegate&) = delete;
    PanorellAppDelegate& operator=(const PanorellAppDelegate&) = delete;

    // The picker's answer: two or more absolute paths of scans. True when a stitch
    // started; otherwise Outcome says why not (a stitch under way, a picture that
    // would replace a scan, "No" to replacing a picture, the question broken off).
    bool OpenImageFiles(const std::vector<std::string>& chosen);
    // On the stitching thread, with its own copies of the scans and the picture's name.
    void doStitching(std::vector<std::string> files, std::string output);
    // Opens the picture with the workspace; false when that failed.
    bool displayImage(const std::string& picture);
    bool showHelp();
    // The text before the first "." of the path (all of it without one).
    static std::string prefixFromFilePath(const std::string& path);

    // Until the stitch under way, if any, has ended.
    void WaitForStitch();
    PanorellOutcome Outcome() const;

    std::vector<std::string> mInputFileArray;  // the chosen scans, sorted
    std::string mOutputFileName;

private:
    PanorellOutcome StitchWith(ManageStitching& manager, const std::vector<std::string>& files,
                               const std::string& output);
    void Finish(PanorellOutcome outcome);

    PanorellEnvironment m_environment;
    mutable std::mutex m_mutex;
    bool m_stitching = false;
    PanorellOutcome m_outcome;
    std::thread m_worker;
};
