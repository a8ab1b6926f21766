/*
 * Parses the arguments and answers --help and --guide early. Otherwise it checks the scans and
 * runs one stitch in a main loop that stops when the stitch ends. The loop, notification queue,
 * status panel, Ctrl-C watcher, terminal alerts and delegate all live in one scope. Leaving that
 * scope destroys them once the outcome has been copied out. Notes and the message go to standard
 * error, and the picture's path goes to the result stream.
 */
#include "PanorellCommand.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Bundle.h"
#include "EngineOutput.h"
#include "InterruptWatcher.h"
#include "MainLoop.h"
#include "NotificationQueue.h"
#include "PanorellAppDelegate.h"
#include "PanorellArguments.h"
#include "PanorellNotifications.h"
#include "RemovableMedia.h"
#include "ScanFolder.h"
#include "StitchingStatusPanel.h"
#include "TerminalAlerts.h"

namespace {

constexpr char kProgram[] = "panorell";
constexpr char kDisplayTable[] = "Display.strings.json";
constexpr char kGuide[] = "HowToScanAndStitchLargeOriginals.pdf";

// The usage text names the card's scan folder when a card is mounted.
int Usage(const PanorellRequest& request, const std::string& error)
{
    const std::string card = FindScanFolder(cocoa::RemovableMedia::FromSettings(request.settings).MountedRemovableMedia());
    std::fprintf(stderr, "%s: %s\n%s", kProgram, error.c_str(), PanorellUsage(card).c_str());
    return kPanorellUsage;
}

// --overwrite answers only the "File Exists" question with "Yes". Every other question takes
// answerAll.
AlertAnswers AnswersOf(const PanorellRequest& request)
{
    AlertAnswers answers;
    answers.all = request.answerAll;
    if (request.overwrite)
        answers.byMessage["File Exists"] = "Yes";
    return answers;
}

std::string Opener(const PanorellRequest& request)
{
    return request.settings.Find(cocoa::kOpenerSetting).value_or(cocoa::kDefaultOpener);
}

}  // namespace

int RunPanorellCommand(int argc, char** argv)
{
    PanorellRequest request;
    std::string error;
    // Parse errors return exit status 64 before anything else runs.
    if (!ParsePanorellArguments(argc, argv, request, error))
        return Usage(request, error);
    // Help comes before the guide and before the scans are checked.
    if (request.help) {
        const std::string card =
            FindScanFolder(cocoa::RemovableMedia::FromSettings(request.settings).MountedRemovableMedia());
        std::fputs(PanorellUsage(card).c_str(), stdout);
        return 0;
    }
    const std::string programFolder = cocoa::Bundle::MainBundleFolder() + "/";
    if (request.guide) {
        CTerminalLine line(stderr, false);
        // The guide's workspace gets alerts with no answers and no terminal input.
        CTerminalAlerts quiet(line, {}, STDIN_FILENO, false, nullptr);
        cocoa::SpawningWorkspace workspace(quiet, Opener(request));
        if (workspace.OpenFile(programFolder + kGuide))
            return 0;
        std::fprintf(stderr, "%s: cannot open %s%s\n", kProgram, programFolder.c_str(), kGuide);
        return kPanorellError;
    }
    std::vector<std::string> scans;
    if (!PickScans(request.scans, scans, error))
        return Usage(request, error);

    PanorellOutcome outcome;
    {
        CEngineOutput output(request.verbose, kProgram);
        CTerminalLine line(output.User(), output.UserIsTerminal());
        CDisplayStrings display;
        // A missing or bad table is reported but does not stop the run.
        if (!display.Load(programFolder + kDisplayTable, error))
            line.Print(std::string(kProgram) + ": " + error + "; its texts show as their names");

        // Before any thread starts, so that every thread leaves the signals to the watcher.
        cocoa::MainLoop loop;
        cocoa::NotificationCenter& center = cocoa::NotificationCenter::Default();
        cocoa::NotificationQueue queue(loop, center);
        StitchingStatusPanel panel(center, queue, line, display);
        std::atomic<bool> interrupted{false};
        CInterruptWatcher watcher(
            [&] {
                // Ctrl-C is the Cancel button; held down, so that a stitch that had not
                // yet begun to listen hears it too.
                if (!interrupted.exchange(true))
                    loop.Post([&] { panel.cancelButton(); });
                else
                    loop.Post([&] { queue.EnqueueNotification({panorell::kCancelStitching, &panel, {}}); });
            },
            output.UserFd(), kProgram);

        // Questions are read from standard input only when it is a terminal. The predicate lets a
        // pending question see a Ctrl-C.
        CTerminalAlerts alerts(line, AnswersOf(request), STDIN_FILENO, ::isatty(STDIN_FILENO) == 1,
                               [&] { return interrupted.load(); });
        cocoa::SpawningWorkspace workspace(alerts, Opener(request));
        // stitchEnded stops the loop, so Run returns once the stitch has finished.
        PanorellAppDelegate delegate({{center, {alerts, display}, programFolder},
                                      workspace,
                                      request.open,
                                      programFolder + kGuide,
                                      [&] { loop.Stop(); }});
        // The loop runs only when a stitch started. Otherwise the delegate's outcome already says
        // why not.
        if (delegate.OpenImageFiles(scans)) {
            loop.Run();
            // Run returns on Stop, and this then joins the worker thread.
            delegate.WaitForStitch();
        }
        outcome = delegate.Outcome();
        // Notes are printed before the message, matching their order in the outcome.
        for (const std::string& note : outcome.notes)
            line.Print(std::string(kProgram) + ": " + note);
        if (!outcome.message.empty())
            line.Print(std::string(kProgram) + ": " + outcome.message);
        // The picture stands whether or not anyone reads where it is.
        if (!outcome.picture.empty() &&
            (std::fprintf(output.Result(), "%s\n", outcome.picture.c_str()) < 0 || std::fflush(output.Result()) != 0))
            line.Print(std::string(kProgram) + ": the picture is written, but its path could not be printed: " +
                       std::strerror(errno));
    }
    // The outcome was copied out before the scope ended, so it outlives the objects destroyed
    // there.
    return outcome.exitCode;
}
