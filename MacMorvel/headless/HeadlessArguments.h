#pragma once
// The command line of the headless MacMorvel:
//   MacMorvel [--bundle DIR] [--script FILE] [--set NAME=VALUE]... | --help

#include <string>

#include "Settings.h"

// How long the backend may take to answer, in milliseconds (0: no limit).
inline const char* const kReplyTimeoutSetting = "replyTimeoutMs";
// How long the end of the script waits for running commands, in seconds.
inline const char* const kScriptEndWaitSetting = "scriptEndWaitSeconds";

// The settings the program reads: the backend's interpreter and reply time, the
// system version, the update feed and version, the opener, the end of the script's
// wait, and the Facebook ones.
cocoa::Settings HeadlessSettings();

struct HeadlessRequest {
    std::string bundle;  // empty: the bundle the build made beside the program
    std::string script;  // empty: standard input
    cocoa::Settings settings = HeadlessSettings();
    bool help = false;  // print the usage and end
};

// False with the reason for anything else (an unknown option, a missing value, a
// setting that is no NAME=VALUE, or whose value is not of its kind).
bool ParseHeadlessArguments(int argc, const char* const* argv, HeadlessRequest& request, std::string& error);

const char* HeadlessUsage();
