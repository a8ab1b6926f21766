#pragma once
// The command line of FacebookUpload:
//   FacebookUpload [--navigations FILE] [--set NAME=VALUE]... PICTURE...

#include <string>
#include <vector>

#include "Settings.h"

// The settings the utility reads: the Facebook addresses and network times, and
// mountTable and mediaRoot.
cocoa::Settings FacebookUploadSettings();

struct FacebookUploadRequest {
    bool help = false;
    std::string navigations;            // a file of login-window navigations; empty: the terminal
    cocoa::Settings settings = FacebookUploadSettings();
    std::vector<std::string> pictures;  // absolute, in the order given
};

// False with the reason for bad usage. Pictures must be of the types "jpg", "JPG",
// "png" or "PNG"; none at all is bad usage too.
bool ParseFacebookUploadArguments(int argc, const char* const* argv, FacebookUploadRequest& request,
                                  std::string& error);

// The usage text; `scanFolder`, when not empty, is named as the place of the scans.
std::string FacebookUploadUsage(const std::string& scanFolder);
