/*
 * Runs the whole morvstitch program. Bad arguments print the error and usage on standard error and
 * return 64, while help prints usage on standard output. Otherwise a MorvStitch driver gets
 * params.txt's folder, the thread count and absolute scan paths, and runs under an interrupt
 * watcher. Its result becomes an exit status through OutcomeOfRun. Notes and messages go to
 * output.User() and the picture's path to output.Result(), all inside a block that closes before
 * the status is returned.
 */
#include "MorvStitchCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>

#include "EngineOutput.h"
#include "InterruptWatcher.h"
#include "MorvStitch.h"
#include "MorvStitchArguments.h"
#include "ProgressDisplay.h"
#include "StitchOutcome.h"

namespace {

// params.txt is read beside the program, as the desktop shells read it beside the
// application.
std::string ProgramFile(const char* argv0)
{
    std::error_code ec;
    // /proc/self/exe gives the running program's real path; where it cannot be read, argv[0] is
    // made absolute against the current folder.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return self.string();
    return std::filesystem::absolute(argv0, ec).string();
}

// The void pointer must be the CProgressDisplay handed over with this callback.
void ShowProgress(int percent, void* display) { static_cast<CProgressDisplay*>(display)->Show(percent); }

StitchOutcome Stitch(MorvStitch& driver)
{
    std::string error, warning;
    try {
        // Only std::exception and its subclasses are caught; anything else leaves this function.
        const bool returned = driver.ManageStitching(error, warning);
        return OutcomeOfRun(returned, error, warning, driver.GetOutputImage());
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is caught before std::exception, which it derives from, so it gets this
        // wording.
        return {kExitError, "", "out of memory"};
    } catch (const std::exception& e) {
        return {kExitError, "", e.what()};
    }
}

}  // namespace

int RunMorvStitchCommand(int argc, char** argv)
{
    MorvStitchRequest request;
    std::string error;
    if (!ParseMorvStitchArguments(argc, argv, request, error)) {
        std::fprintf(stderr, "morvstitch: %s\n%s", error.c_str(), MorvStitchUsage());
        return kExitUsage;
    }
    if (request.help) {
        std::fputs(MorvStitchUsage(), stdout);
        return 0;
    }

    StitchOutcome outcome;
    {
        CEngineOutput output(request.verbose, "morvstitch");
        MorvStitch driver;
        driver.SetAppDirectory(ProgramFile(argv[0]));
        // A value of 0 leaves the count to params.txt, or else every core.
        driver.m_threads = request.threads;
        // Interleaved with the engine's log, a bar would be torn apart.
        CProgressDisplay progress(output.User(), output.UserIsTerminal() && !request.verbose);
        driver.SetProgressCallback(ShowProgress, &progress);
        for (const std::string& scan : request.scans)
            driver.AddImage(std::filesystem::absolute(scan).lexically_normal().string());
        {
            // Again on every poll: a cancel that came before the run published its
            // dialog would otherwise be lost.
            CInterruptWatcher watcher([&driver] { driver.CancelStitching(); }, output.UserFd(), "morvstitch");
            // The watcher's block ends right after the stitch, so signals are watched only while
            // the engine runs.
            outcome = Stitch(driver);
        }
        // The engine's own reports may stop short of 100, so a success shows 100 here.
        if (outcome.exitCode == kExitStitched)
            progress.Show(100);
        // The bar's line is closed before any note, so each note starts on its own line.
        progress.Finish();
        for (const std::string& note : driver.m_notes)
            std::fprintf(output.User(), "morvstitch: %s\n", note.c_str());
        if (!outcome.message.empty())
            std::fprintf(output.User(), "morvstitch: %s\n", outcome.message.c_str());
        // The picture stands whether or not anyone reads where it is.
        if (!outcome.output.empty() &&
            (std::fprintf(output.Result(), "%s\n", outcome.output.c_str()) < 0 || std::fflush(output.Result()) != 0))
            std::fprintf(output.User(), "morvstitch: the picture is written, but its path could not be printed: %s\n",
                         std::strerror(errno));
    }
    return outcome.exitCode;
}
