#pragma once
// The command line of backendcall.

#include <optional>
#include <string>
#include <vector>

enum class BackendForm { Mac, Win };
enum class ReplyShape { Text, Json, Map, List };

struct BackendCallRequest {
    bool help = false;
    BackendForm form = BackendForm::Mac;
    std::optional<std::string> interpreter;
    std::optional<std::string> folder;
    std::optional<unsigned> timeout_ms;
    ReplyShape shape = ReplyShape::Text;
    std::vector<std::string> lines;
};

// False with `error` set for anything but a full request: --form, one line or more.
bool ParseBackendCallArguments(int argc, const char* const* argv, BackendCallRequest& request, std::string& error);

const char* BackendCallUsage();
