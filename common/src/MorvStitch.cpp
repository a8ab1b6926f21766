/*
 * Drives one stitch from a shell. ManageStitching checks the scans, sorts them and names the
 * picture, then reserves it with a CPendingFile. Next it loads the parameters, optionally opens
 * the log, builds the status dialog and publishes it before RunStages does the work.
 * CPublishedDialog stores the dialog pointer in m_statusDlg under m_statusMutex for exactly the
 * dialog's lifetime. That lets CancelStitching, called from another thread, reach only a dialog
 * that still exists. A CEngineCanceled thrown during the stages turns into a false return.
 */
#include "MorvStitch.h"

#include <algorithm>
#include <cstdio>

#include "EngineCancel.h"
#include "EngineError.h"
#include "ErrorStreamRedirect.h"
#include "PanoramaStatus.h"
#include "PendingFile.h"
#include "ResultsFolder.h"
#include "RunParameters.h"
#include "SameFile.h"
#include "StitchNames.h"

// Makes the run's dialog reachable by CancelStitching for exactly as long as it lives.
class CPublishedDialog {
public:
    CPublishedDialog(MorvStitch& driver, CStatusDlg& dialog) : m_driver(driver)
    {
        std::lock_guard<std::mutex> lock(m_driver.m_statusMutex);
        m_driver.m_statusDlg = &dialog;
    }
    ~CPublishedDialog()
    {
        std::lock_guard<std::mutex> lock(m_driver.m_statusMutex);
        // The guard is declared after the dialog, so it is destroyed first and the pointer is
        // cleared before the dialog goes away.
        m_driver.m_statusDlg = nullptr;
    }
    CPublishedDialog(const CPublishedDialog&) = delete;
    CPublishedDialog& operator=(const CPublishedDialog&) = delete;

private:
    MorvStitch& m_driver;
};

void MorvStitch::SetAppDirectory(const std::string& dir) { m_appDir = dir; }

void MorvStitch::SetProgressCallback(ProgressCallback callback, void* data)
{
    m_progressCallback = callback;
    m_callbackData = data;
}

void MorvStitch::AddImage(const std::string& path) { m_images.push_back(path); }

void MorvStitch::ProgressIncrement()
{
    // With 2 scans the step is 100/11, about 9.09 percent.
    m_progress += m_progressStep;
    if (m_progressCallback)
        m_progressCallback(static_cast<int>(m_progress), m_callbackData);
}

void MorvStitch::CancelStitching()
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    // With no run under way the pointer is null and the call does nothing.
    if (m_statusDlg)
        m_statusDlg->SetCanceled(true);
}

void MorvStitch::OpenLog(CErrorStreamRedirect& log, const std::string& results)
{
    // An empty problem string means success at each step.
    std::string problem = MakeResultsFolder(results);
    if (problem.empty())
        log.Open(results + "log.txt", CErrorStreamRedirect::Mode::Truncate, &problem);
    if (problem.empty())
        return;
    // The note is kept for the caller and also printed to standard error, which is the log itself
    // only when it opened.
    m_notes.push_back(problem + "; the log is not written");
    std::fprintf(stderr, "%s\n", m_notes.back().c_str());
}

bool MorvStitch::ManageStitching(std::string& error, std::string& warning)
{
    if (m_images.empty())
        throw CEngineError("no scans to stitch");
    m_appDir = FolderOf(m_appDir);
    // Sorting makes front and back the first and last names, which StitchOutputPath combines into
    // the picture's name.
    std::sort(m_images.begin(), m_images.end());
    m_outputPath = StitchOutputPath(m_images.front(), m_images.back());
    // An earlier picture among the scans can carry the very name this one gets.
    for (const std::string& scan : m_images)
        if (IsSameFile(scan, m_outputPath))
            throw CEngineError("the stitched picture " + m_outputPath + " would replace the scan " + scan +
                               "; rename that scan first");
    m_imageDir = FolderOf(m_images.front());
    // Four steps per scan plus three; with 3 scans each step is 100/15, about 6.67 percent.
    m_progressStep = 100.0f / static_cast<float>(4 * m_images.size() + 3);
    m_progress = 0.0f;
    m_stageTimes = StitchStageTimes();
    m_notes.clear();
    // Now, not after minutes of work: a folder that takes no picture fails the run here.
    CPendingFile picture(m_outputPath, LinkAtTarget::Replace);

    const std::string results = LoadRunParameters(m_params, m_windowsParams, m_appDir, m_imageDir);
    CErrorStreamRedirect log;
    // The log is opened only for logType 1; otherwise standard error stays where it was.
    if (m_windowsParams.logType == 1)
        OpenLog(log, results);
    std::fprintf(stderr, "App directory = %s\n", m_appDir.c_str());
    std::fprintf(stderr, "Image directory = %s\n", m_imageDir.c_str());

    CStatusDlg dialog;
    dialog.Create(this);
    dialog.ShowWindow();
    CPanoramaStatus status;
    status.m_subStep = 0;
    status.m_subStepCount = 1;
    status.Create(&dialog, this);
    // Published only after the status is created, so a cancel cannot reach a dialog that is half
    // set up.
    CPublishedDialog published(*this, dialog);
    const CEngineCancelWatch cancelWatch(dialog.m_canceled);
    try {
        return RunStages(error, warning, dialog, status, picture);
    } catch (const CEngineCanceled&) {
        return false;
    }
}
