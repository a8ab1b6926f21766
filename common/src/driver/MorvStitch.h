#pragma once
// MorvStitch: one whole stitch for a shell. It orders the scans, names the picture,
// and runs the shared stitch core with the shells' rules: results beside the program
// in "results\", the overlap told in error and warning texts. Progress leaves
// through a callback; cancel comes in from another thread through CancelStitching.

#include <mutex>
#include <string>
#include <vector>

#include "Parameter.h"
#include "StatusDlg.h"
#include "StitchCore.h"
#include "StitchProgress.h"
#include "WindowsParameters.h"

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

    // One step of 100 / (4n + 3) percent, never past 99 while the run is under way;
    // the report that follows a written picture (the shells' one after its thumbnail)
    // is 100.
    void ProgressIncrement() override;
    // The engine's reports: the percentage is the share of the run reached, so that a
    // run that fails says how far it came, however often its stages report (counted
    // in steps, a long adjustment reached 99 before the picture was drawn). Never past
    // 99, never back.
    void ProgressReached(float share) override;

    std::string GetOutputImage() const { return m_outputPath; }

    // Safe from any thread; does nothing unless a run is under way.
    void CancelStitching();

    // The whole stitch. True with `error` empty: the picture is at GetOutputImage(),
    // `warning` "insufficient_overlap" when not every scan took part. True with
    // `error` "no_overlap": no scans overlap; with kTooFewScans: fewer than two scans
    // were given; nothing written either way. False: canceled, nothing written.
    // Throws CEngineError when the run fails (a scan that is missing or cannot be
    // read, found before any engine work; a picture that cannot be rendered or
    // written); an earlier picture of the same name is then left as it was.
    bool ManageStitching(std::string& error, std::string& warning);

    static constexpr const char* kTooFewScans = "too_few_scans";
    // The shells' answer to a stitch asked for while another runs: it is not stitched.
    static constexpr const char* kStitchRunning = "stitch_running";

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
    bool m_pictureWritten = false;  // by the latest run
    StitchStageTimes m_stageTimes;
    // What went wrong without stopping the run (a log that could not be written), for
    // the person who started it.
    std::vector<std::string> m_notes;
    // Above 0: the threads of the run, whatever params.txt says.
    int m_threads = 0;

private:
    friend class CPublishedDialog;

    // Set and cleared by the worker while CancelStitching may read it from another
    // thread; the lock keeps a late cancel off a dialog that is going away.
    std::mutex m_statusMutex;
};
