#pragma once
// MorvStitch: one whole stitch for a shell. It orders the scans, names the picture,
// merges its own settings with params.txt, sets up the results folder and the log,
// runs matching, bundle adjustment and rendering, and writes the picture as a JPEG
// with the program's own header. Progress leaves through a callback; cancel comes in
// from another thread through CancelStitching.

#include <mutex>
#include <string>
#include <vector>

#include "Parameter.h"
#include "StatusDlg.h"
#include "StitchProgress.h"
#include "WindowsParameters.h"

class CErrorStreamRedirect;
class CPanoramaStatus;
class CPendingFile;

// Wall-clock seconds of the stages of the latest run, for the log and the benchmark.
struct StitchStageTimes {
    double matching = 0.0;
    double adjustment = 0.0;
    double rendering = 0.0;  // debug renders included
    double writing = 0.0;
};

class MorvStitch : public CStitchProgress {
public:
    using ProgressCallback = void (*)(int percent, void* data);

    MorvStitch() = default;
    ~MorvStitch() override = default;
    MorvStitch(const MorvStitch&) = delete;
    MorvStitch& operator=(const MorvStitch&) = delete;

    // A path inside the application's folder (the program file, say): params.txt and
    // the default results folder lie in that folder.
    void SetAppDirectory(const std::string& dir);
    // A null callback disables progress reports.
    void SetProgressCallback(ProgressCallback callback, void* data);
    void AddImage(const std::string& path);

    // One step of 100 / (4n + 3) percent; the total is not clamped.
    void ProgressIncrement() override;

    std::string GetOutputImage() const { return m_outputPath; }

    // Safe from any thread; does nothing unless a run is under way.
    void CancelStitching();

    // The whole stitch. True with `error` empty: the picture is at GetOutputImage(),
    // `warning` "insufficient_overlap" when not every scan took part. True with
    // `error` "no_overlap": no scans overlap, nothing written. False: canceled, nothing
    // written. Throws CEngineError when the run fails (an unreadable scan, a picture
    // that cannot be rendered or written); an earlier picture of the same name is
    // then left as it was.
    bool ManageStitching(std::string& error, std::string& warning);

    std::vector<std::string> m_images;
    std::string m_outputPath;
    std::string m_imageDir;
    CParameter m_params;
    CWindowsParameters m_windowsParams;
    std::string m_appDir;
    ProgressCallback m_progressCallback = nullptr;
    CStatusDlg* m_statusDlg = nullptr;  // the dialog of the run under way; guarded by m_statusMutex
    void* m_callbackData = nullptr;
    float m_progressStep = 0.0f;
    float m_progress = 0.0f;
    StitchStageTimes m_stageTimes;
    // What went wrong without stopping the run (a log that could not be written), for
    // the person who started it.
    std::vector<std::string> m_notes;

private:
    friend class CPublishedDialog;

    // Matching to the written picture, once the run's dialog is published.
    bool RunStages(std::string& error, std::string& warning, CStatusDlg& dialog, CPanoramaStatus& status,
                   CPendingFile& picture);
    // Sends standard error to the results folder's log.txt when logType asks for it
    // and nothing hostile stands in the way; otherwise says why in m_notes.
    void OpenLog(CErrorStreamRedirect& log, const std::string& results);

    // Set and cleared by the worker while CancelStitching may read it from another
    // thread; the lock keeps a late cancel off a dialog that is going away.
    std::mutex m_statusMutex;
};
