/*
 * Runs one stitch around the shared stages. It refuses an output that is one of the scans,
 * reserves the pending output file, loads the parameters, and opens or discards the log. It then
 * sets the thread count, creates the dialog and status, and runs the stages. Scoped objects undo
 * the log, threads and cancel watch in reverse order, and the pending file is removed unless the
 * stages committed it.
 */
#include "StitchCore.h"

#include <cstdio>

#include "EngineCancel.h"
#include "EngineError.h"
#include "EngineLog.h"
#include "EngineThreads.h"
#include "ErrorStreamRedirect.h"
#include "PanoramaStatus.h"
#include "PendingFile.h"
#include "ResultsFolder.h"
#include "RunParameters.h"
#include "SameFile.h"

std::string OutputReplacingScan(const std::vector<std::string>& scans, const std::string& output)
{
    // IsSameFile also catches the same file reached under another spelling or through a link.
    for (const std::string& scan : scans)
        if (IsSameFile(scan, output))
            return "the stitched picture " + output + " would replace the scan " + scan + "; rename that scan first";
    return "";
}

namespace {

// When the run ends, however it ends: what the run's reading of params.txt noted.
class CFileNotesToPolicy {
public:
    // Holds references, so params and policy must outlive it; in Run both do.
    CFileNotesToPolicy(const CParameter& params, CStitchPolicy& policy) : m_params(params), m_policy(policy) {}
    ~CFileNotesToPolicy()
    {
        // Everything is caught because a destructor that throws while the stack unwinds would
        // terminate the program.
        try {
            for (const std::string& note : m_params.FileNotes())
                m_policy.Note(note);
        } catch (...) {
            // Out of memory while the run unwinds: its lines went to standard error.
        }
    }
    CFileNotesToPolicy(const CFileNotesToPolicy&) = delete;
    CFileNotesToPolicy& operator=(const CFileNotesToPolicy&) = delete;

private:
    const CParameter& m_params;
    CStitchPolicy& m_policy;
};

}  // namespace

void CStitchCore::OpenLog(CErrorStreamRedirect& log, const std::string& results)
{
    // The log is opened only when the folder could be made; Open may fill in problem as well.
    std::string problem = MakeResultsFolder(results);
    if (problem.empty())
        log.Open(results + "log.txt", CErrorStreamRedirect::Mode::Truncate, &problem);
    if (problem.empty())
        return;
    const std::string note = problem + "; the log is not written";
    m_policy.Note(note);
    EngineLogf("%s\n", note.c_str());
}

StitchEnd CStitchCore::Run(const StitchRequest& request, CParameter& params, CWindowsParameters& settings,
                           CStatusDlg& dialog, CStitchProgress* progress)
{
    // Both checks come before the pending file is made, so a refused run creates nothing.
    if (request.scans.empty())
        throw CEngineError("no scans to stitch");
    // An earlier picture among the scans can carry the very name this one gets.
    const std::string replaced = OutputReplacingScan(request.scans, request.output);
    if (!replaced.empty())
        throw CEngineError(replaced);
    m_stageTimes = StitchStageTimes();
    const StitchRules& rules = m_policy.Rules();
    // Now, not after minutes of work: a folder that takes no picture fails the run here.
    CPendingFile picture(request.output, LinkAtTarget::Replace);

    const std::string results =
        LoadRunParameters(params, settings, request.appDir, request.imageDir, rules.results, rules.quietWithoutParamsFile);
    // Declared before the log, so it is destroyed after it. The notes then reach the policy once
    // standard error is restored, even when the run throws.
    const CFileNotesToPolicy fileNotes(params, m_policy);
    CErrorStreamRedirect log;
    if (settings.logType == 1) {
        OpenLog(log, results);
    } else if (settings.logType == 2 && rules.discardLogOfType2) {
        log.Discard();
    }
    const EngineLogLineScope lineEnd;  // before the log goes back
    EngineLogf("App directory = %s\n", request.appDir.c_str());
    EngineLogf("Image directory = %s\n", request.imageDir.c_str());
    // A thread count in the request wins. Otherwise the setting is used, held between 0 and
    // kMaxEngineThreads, where 0 means every core.
    const int threads = request.threads > 0 ? request.threads
                                            : static_cast<int>(params.GetInRange("threads", 0, kMaxEngineThreads));
    const CEngineThreadsScope threadScope(threads);
    EngineLogf("Threads = %d\n", EngineThreads());

    dialog.Create(progress);
    dialog.ShowWindow();
    CPanoramaStatus status;
    status.m_subStep = 0;
    status.m_subStepCount = 1;
    // The status is created on the dialog, so the dialog has to be created first.
    status.Create(&dialog, progress);
    const CEngineCancelWatch cancelWatch(dialog.m_canceled);
    try {
        return RunStages(request, params, dialog, status, picture);
    } catch (const CEngineCanceled&) {
        return StitchEnd::Canceled;
    }
}
