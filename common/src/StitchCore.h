#pragma once
// The stitch every program runs: its parameters and results folder, its log, then
// matching, bundle adjustment and rendering, and the written picture, with a cancel
// check between every two steps. A policy holds what differs between programs.

#include <string>
#include <vector>

#include "Parameter.h"
#include "StatusDlg.h"
#include "StitchPolicy.h"
#include "StitchProgress.h"
#include "WindowsParameters.h"

class CErrorStreamRedirect;
class CPanoramaStatus;
class CPendingFile;

// Wall-clock seconds of the stages of the latest run, for the log and the benchmark.
struct StitchStageTimes {
    double matching = 0.0;
    double adjustment = 0.0;  // the layout's judgement included
    double judgement = 0.0;
    double rendering = 0.0;  // debug renders included
    double writing = 0.0;
};

struct StitchRequest {
    std::vector<std::string> scans;  // in the order they are matched; the first lends its density
    std::string output;
    std::string appDir;    // params.txt and the default results folder; ends in "/"
    std::string imageDir;  // ends in "/"
    int threads = 0;       // above 0: the run's threads, whatever the "threads" setting says
};

enum class StitchEnd {
    Written,    // the picture is at the request's output
    NoOverlap,  // no two scans overlap; nothing written
    Declined,   // the policy would not go on with part of the scans; nothing written
    Canceled,   // nothing written
};

// Empty when writing `output` replaces none of the scans (however they are spelt);
// otherwise why it may not be written, in words for a person.
std::string OutputReplacingScan(const std::vector<std::string>& scans, const std::string& output);

class CStitchCore {
public:
    explicit CStitchCore(CStitchPolicy& policy) : m_policy(policy) {}

    // One run: `params` is filled afresh, `settings` gets the logType and resultsLoc
    // read back. The dialog is told Create and ShowWindow, reports go to it and
    // advance `progress` (may be null). Throws CEngineError when the run fails (an
    // output that is one of the scans, an unreadable scan, a picture that cannot be
    // rendered or written); an earlier picture of the same name is then left alone.
    // The run uses the request's threads, else the "threads" setting (0: every core).
    StitchEnd Run(const StitchRequest& request, CParameter& params, CWindowsParameters& settings,
                  CStatusDlg& dialog, CStitchProgress* progress);

    StitchStageTimes m_stageTimes;

private:
    StitchEnd RunStages(const StitchRequest& request, CParameter& params, CStatusDlg& dialog,
                        CPanoramaStatus& status, CPendingFile& written);
    // Sends standard error to the results folder's log.txt when logType asks for it
    // and nothing hostile stands in the way; otherwise tells the policy why.
    void OpenLog(CErrorStreamRedirect& log, const std::string& results);

    CStitchPolicy& m_policy;
};
