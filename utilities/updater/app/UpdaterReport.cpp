#include "UpdaterReport.h"

#include <cstdio>

namespace updater {
namespace {

bool NeedsQuoting(const std::string& path)
{
    for (const unsigned char c : path)
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return true;
    return false;
}

std::string ListedPath(const std::string& path)
{
    if (!NeedsQuoting(path))
        return path;
    std::string quoted = "$'";
    for (const unsigned char c : path) {
        if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c == '\\' || c == '\'') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            quoted += code;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "'";
}

}  // namespace

UpdaterReport ReportOfLaunch(const LaunchOutcome& outcome)
{
    UpdaterReport report;
    switch (outcome.result) {
    case LaunchResult::Updated:
        report.exitCode = kExitUpdated;
        report.output = "Updated\n"
                        "Your Morvel SD card has been updated. Look for the Morvel drive icon on your desktop.\n";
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
    report.exitCode = kExitUpdated;
    for (const std::string& card : cards)
        report.output += ListedPath(card) + "\n";
    report.output += informationLine + "\n";
    return report;
}

}  // namespace updater
