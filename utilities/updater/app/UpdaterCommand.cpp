/*
 * Runs the updater from a terminal. It parses the arguments, opens the bundle, reads the system
 * version from the settings and reads the mount table, then builds the delegate with a UI that
 * shows nothing. It either lists the cards through RescanButton or runs the launch update, and
 * Print writes the report and returns its exit code.
 */
#include "UpdaterCommand.h"

#include <cstdio>

#include "UpdaterArguments.h"
#include "UpdaterReport.h"

namespace updater {
namespace {

// The window is never shown on a terminal.
class UnshownUi final : public cocoa::UiSink {
public:
    // Every control update is dropped, so the delegate runs unchanged with no window.
    void Show(const std::string&, const Json::Value&) override {}
};

int Print(const UpdaterReport& report)
{
    std::fputs(report.output.c_str(), stdout);
    std::fputs(report.errors.c_str(), stderr);
    return report.exitCode;
}

}  // namespace

int RunUpdaterCommand(int argc, char** argv)
{
    UpdaterRequest request;
    std::string error;
    // A parse error prints the error with the usage text and exits 64. After a good parse, --help
    // ends the run with exit 0 before any bundle is opened.
    if (!ParseUpdaterArguments(argc, argv, request, error)) {
        std::fprintf(stderr, "updater: %s\n%s", error.c_str(), UpdaterUsage());
        return kExitUsage;
    }
    if (request.help) {
        std::fputs(UpdaterUsage(), stdout);
        return kExitUpdated;
    }
    const std::string folder = request.bundle.empty() ? cocoa::Bundle::MainBundleFolder() : request.bundle;
    const auto bundle = cocoa::Bundle::Open(folder, request.settings, error);
    if (!bundle) {
        std::fprintf(stderr, "updater: %s\n", error.c_str());
        return kExitFailed;
    }
    // Falls back to kDefaultSystemVersion when no setting is given. Text that does not parse as a
    // version exits as a usage error, not as a failed update.
    const std::string versionText = bundle->Setting(cocoa::kSystemVersionSetting, cocoa::kDefaultSystemVersion);
    const auto version = cocoa::ParseVersionTriple(versionText);
    if (!version) {
        std::fprintf(stderr, "updater: the system version \"%s\" is not one like 10.7\n", versionText.c_str());
        return kExitUsage;
    }

    UnshownUi ui;
    const cocoa::Settings& settings = request.settings;
    const cocoa::RemovableMedia media = cocoa::RemovableMedia::FromSettings(settings);
    // Unread, the table would pass for one without cards.
    std::vector<cocoa::MountEntry> volumes;
    if (!media.ReadMountedVolumes(volumes, error)) {
        std::fprintf(stderr, "updater: %s\n", error.c_str());
        return kExitFailed;
    }
    MountedVolumeRenamer renamer(media);
    UpdaterAppDelegate delegate(ui, *bundle, media, renamer, *version);
    // --list only scans and reports, and exits 0 even when no card is found.
    if (request.list) {
        delegate.RescanButton();
        return Print(ReportOfListing(delegate.VolumeList(), delegate.InformationLine().StringValue()));
    }
    return Print(ReportOfLaunch(delegate.applicationDidFinishLaunching()));
}

}  // namespace updater
