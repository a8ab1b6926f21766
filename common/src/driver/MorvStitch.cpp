#include "MorvStitch.h"

#include <algorithm>

#include "EngineError.h"
#include "ScanFile.h"
#include "StitchNames.h"

namespace {

// Below 100 while a run is under way: 100 means the picture is there.
constexpr float kRunningCeiling = 99.0f;

// Before the matcher, whose tables grow with the square of the number of scans: a
// scan that is not there ends the request at once.
void CheckScans(const std::vector<std::string>& scans)
{
    for (const std::string& scan : scans) {
        const std::string problem = ScanFileProblem(scan);
        if (!problem.empty())
            throw CEngineError(problem);
    }
}

// The shells hear of partial overlap as a warning and go on with the largest group.
class CDriverPolicy final : public CStitchPolicy {
public:
    CDriverPolicy(std::string& warning, std::vector<std::string>& notes)
        : CStitchPolicy(DriverRules()), m_warning(warning), m_notes(notes)
    {
    }

    bool GoOnWithLargestGroup() override
    {
        Warn();
        return true;
    }
    void PictureLacksScans() override { Warn(); }
    void Note(const std::string& note) override { m_notes.push_back(note); }

private:
    static StitchRules DriverRules()
    {
        StitchRules rules;
        rules.results = DriverResultsLayout();
        // params.txt is for those who tune the engine; the shells' users have none.
        rules.quietWithoutParamsFile = true;
        return rules;
    }
    // A warning the caller already set is kept.
    void Warn()
    {
        if (m_warning.empty())
            m_warning = "insufficient_overlap";
    }

    std::string& m_warning;
    std::vector<std::string>& m_notes;
};

}  // namespace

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
    m_progress = m_pictureWritten ? 100.0f : std::min(m_progress + m_progressStep, kRunningCeiling);
    if (m_progressCallback)
        m_progressCallback(static_cast<int>(m_progress), m_callbackData);
}

void MorvStitch::ProgressReached(float share)
{
    m_progress = std::max(m_progress, std::min(100.0f * share, kRunningCeiling));
    if (m_progressCallback)
        m_progressCallback(static_cast<int>(m_progress), m_callbackData);
}

void MorvStitch::CancelStitching()
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    if (m_statusDlg)
        m_statusDlg->SetCanceled(true);
}

bool MorvStitch::ManageStitching(std::string& error, std::string& warning)
{
    m_outputPath.clear();
    m_pictureWritten = false;
    if (m_images.size() < 2) {
        error = kTooFewScans;
        return true;
    }
    CheckScans(m_images);
    m_appDir = FolderOf(m_appDir);
    std::sort(m_images.begin(), m_images.end());
    m_outputPath = StitchOutputPath(m_images.front(), m_images.back());
    m_imageDir = FolderOf(m_images.front());
    m_progressStep = 100.0f / static_cast<float>(4 * m_images.size() + 3);
    m_progress = 0.0f;
    m_stageTimes = StitchStageTimes();
    m_notes.clear();

    CDriverPolicy policy(warning, m_notes);
    CStitchCore core(policy);
    CStatusDlg dialog;
    StitchEnd end = StitchEnd::Canceled;
    {
        CPublishedDialog published(*this, dialog);
        end = core.Run({m_images, m_outputPath, m_appDir, m_imageDir, m_threads}, m_params, m_windowsParams, dialog, this);
    }
    m_stageTimes = core.m_stageTimes;
    m_pictureWritten = end == StitchEnd::Written;
    if (end == StitchEnd::NoOverlap)
        error = "no_overlap";
    return end == StitchEnd::Written || end == StitchEnd::NoOverlap;
}
