/*
 * Runs one stitch through CStitchCore with Panorell's rules and turns the core's policy callbacks
 * into alerts and recorded state. CManageStitching builds a fresh CPanorellPolicy over this
 * object's notes and runs the core with the stored parameters and results settings. It then reads
 * the policy's flags to refine the end: a declined question that was broken off counts as a
 * cancel, and missing scans count only for a written picture. The no-overlap alert is shown only
 * after the core has returned.
 */
#include "Stitching.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "Alert.h"
#include "ExifIdentity.h"

namespace {

constexpr int kFirstButton = 0;

// Results go beside the scans or the program in "result/", or into the desktop folder; the other
// three settings are fixed choices for every Panorell stitch.
StitchRules PanorellRules()
{
    StitchRules rules;
    rules.results.separator = '/';
    rules.results.besideScans = "result/";
    rules.results.fixedFolder = DesktopResultsFolder();
    rules.results.besideProgram = "result/";
    rules.discardLogOfType2 = true;
    rules.checkCancelAfterMatching = false;
    rules.destroyWindowAtEnd = false;
    rules.exif = &kPanorellExif;
    return rules;
}

class CPanorellPolicy final : public CStitchPolicy {
public:
    CPanorellPolicy(StitchingScreen screen, std::vector<std::string>& notes)
        : CStitchPolicy(PanorellRules()), m_screen(screen), m_notes(notes)
    {
    }

    bool GoOnWithLargestGroup() override
    {
        cocoa::Alert alert(m_screen.ui);
        alert.style = cocoa::AlertStyle::Critical;
        // Asked, not reported: the person decides.
        alert.messageText = "Question";
        alert.informativeText = m_screen.display.Text("UnsufficientOverlap");
        alert.AddButton("Yes");
        alert.AddButton("No");
        const int answer = alert.RunModal();
        // A modal run that ends with the abort response marks the question as broken, so
        // CManageStitching can tell a cancel from a "No".
        broken = answer == cocoa::kModalResponseAbort;
        // Only the first button, "Yes", lets the stitch go on; both "No" and an abort return
        // false.
        return answer == kFirstButton;
    }
    void PictureLacksScans() override { lacksScans = true; }
    void Note(const std::string& note) override { m_notes.push_back(note); }

    bool lacksScans = false;
    bool broken = false;  // the question was broken off: a cancel, not a "No"

private:
    StitchingScreen m_screen;
    std::vector<std::string>& m_notes;
};

void ShowNoOverlap(const StitchingScreen& screen)
{
    cocoa::Alert alert(screen.ui);
    alert.style = cocoa::AlertStyle::Critical;
    alert.messageText = "Error";
    alert.informativeText = screen.display.Text("NoOverlapping");
    alert.AddButton("OK");
    alert.RunModal();
}

}  // namespace

std::string DesktopResultsFolder()
{
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the effective user's password entry; if neither is
    // there, the tilde stays literal, giving "~/Desktop/results/".
    if (home == nullptr || *home == '\0') {
        const passwd* user = ::getpwuid(::geteuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    return std::string(home != nullptr ? home : "~") + "/Desktop/results/";
}

CStitching::CStitching(std::string appDir, std::string imageDir, StitchingScreen screen)
    : m_appDir(std::move(appDir)), m_imageDir(std::move(imageDir)), m_screen(screen)
{
    m_resultsSettings.logType = 0;
}

bool CStitching::CManageStitching(const std::vector<std::string>& files, std::string output, CStatusDlg* dlg)
{
    // Both are reset before the run rather than after it, so the notes of a stitch that throws can
    // still be read.
    m_lacksScans = false;
    m_notes.clear();
    CPanorellPolicy policy(m_screen, m_notes);
    CStitchCore core(policy);
    m_end = core.Run({files, output, m_appDir, m_imageDir}, m_params, m_resultsSettings, *dlg, nullptr);
    // On an abort the policy returns false, so the core ends Declined; the broken flag turns that
    // into Canceled.
    if (m_end == StitchEnd::Declined && policy.broken)
        m_end = StitchEnd::Canceled;
    m_lacksScans = policy.lacksScans && m_end == StitchEnd::Written;
    if (m_end == StitchEnd::NoOverlap)
        ShowNoOverlap(m_screen);
    return m_end == StitchEnd::Written;
}
