#pragma once
// The command line of the updater.

#include <string>

#include "Settings.h"

namespace updater {

// The settings the updater reads: mountTable, mediaRoot, systemVersion.
cocoa::Settings UpdaterSettings();

struct UpdaterRequest {
    bool help = false;
    bool list = false;   // only find the cards
    std::string bundle;  // empty: the program's own folder
    cocoa::Settings settings = UpdaterSettings();
};

// False with `error` set for an unknown option, an option without its value, an
// assignment without a name, or an argument that is no option.
bool ParseUpdaterArguments(int argc, const char* const* argv, UpdaterRequest& request, std::string& error);

const char* UpdaterUsage();

}  // namespace updater
