/*
 * Turns a launch outcome or a card listing into text for standard output and standard error, with
 * an exit status.
 */
#include "UpdaterReport.h"

#include "QuotedLine.h"

namespace updater {

UpdaterReport ReportOfLaunch(const LaunchOutcome& outcome)
{
    UpdaterReport report;
    // Each result sets its own exit code. A failure is shown through StepFailure::Text, in the
    // form: step "path": reason.
    switch (outcome.result) {
    case LaunchResult::Updated:
        report.exitCode = kExitUpdated;
        report.output = "Updated\n"
                        "Your Morvel SD card has been updated. Look for the Morvel drive icon on your desktop.\n";
        // An update that left old software still exits 0; what was left only adds a line to
        // standard error.
        if (!outcome.leftOver.empty())
            report.errors = "Some of the old software is left on the card: " + outcome.leftOver + "\n";
        break;
    case LaunchResult::NoCard:
        report.exitCode = kExitNoCard;
        report.errors = "No Morvel SD card found.\n"
                        "Please be sure the card is properly inserted. If you are loading Morvel software onto a "
                        "new SD card, please be sure that the card is empty first.\n";
        break;
    case LaunchResult::Failed:
        report.exitCode = kExitFailed;
        report.errors = "The Morvel SD card was not updated: " + outcome.failure.Text() + "\n";
        break;
    }
    return report;
}

UpdaterReport ReportOfListing(const std::vector<std::string>& cards, const std::string& informationLine)
{
    UpdaterReport report;
    // The listing exits 0 in every case. The information line is written even when empty, so it is
    // always the last line.
    report.exitCode = kExitUpdated;
    for (const std::string& card : cards)
        report.output += QuotedLine(card) + "\n";
    report.output += informationLine + "\n";
    return report;
}

}  // namespace updater
