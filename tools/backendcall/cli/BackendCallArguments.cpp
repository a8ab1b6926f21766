/*
 * Turns backendcall's arguments into a BackendCallRequest. An argument not starting with "--", or
 * any argument after a bare "--", is a request line, and each option takes the next argument as
 * its value. --help ends parsing at once. Otherwise the request needs --form and at least one
 * line, and any problem returns false with a message for the person.
 */
#include "BackendCallArguments.h"

#include "SettingValue.h"

namespace {

// Only the exact lower-case words are accepted; on false the target keeps its value.
bool ParseForm(const std::string& value, BackendForm& form)
{
    if (value == "mac")
        form = BackendForm::Mac;
    else if (value == "win")
        form = BackendForm::Win;
    else
        return false;
    return true;
}

bool ParseShape(const std::string& value, ReplyShape& shape)
{
    if (value == "text")
        shape = ReplyShape::Text;
    else if (value == "json")
        shape = ReplyShape::Json;
    else if (value == "map")
        shape = ReplyShape::Map;
    else if (value == "list")
        shape = ReplyShape::List;
    else
        return false;
    return true;
}

}  // namespace

bool ParseBackendCallArguments(int argc, const char* const* argv, BackendCallRequest& request, std::string& error)
{
    // Starts from defaults so nothing from an earlier request stays.
    request = BackendCallRequest();
    bool form_given = false, options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The size check keeps "-" and other one-character arguments as lines; "-x" is a line too,
        // since only a "--" prefix marks an option.
        if (options_ended || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            request.lines.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        // Returns before the --form and line checks, so "--help" alone succeeds and arguments
        // after it are not read.
        if (arg == "--help") {
            request.help = true;
            return true;
        }
        // An option given as the last argument has no value: a known one is told so, any other is
        // reported as unknown.
        if (i + 1 >= argc) {
            error = "unknown option " + arg;
            if (arg == "--form" || arg == "--interpreter" || arg == "--folder" || arg == "--timeout-ms" ||
                arg == "--as")
                error = arg + " needs a value";
            return false;
        }
        // The next argument is taken whatever it looks like, so "--folder --as" sets the folder to
        // "--as"; a repeated option keeps its last value.
        const std::string value = argv[++i];
        if (arg == "--form") {
            if (!ParseForm(value, request.form)) {
                error = "--form is mac or win, not " + value;
                return false;
            }
            form_given = true;
        } else if (arg == "--interpreter") {
            request.interpreter = value;
        } else if (arg == "--folder") {
            request.folder = value;
        } else if (arg == "--timeout-ms") {
            const std::optional<unsigned> milliseconds = settings::ReadMilliseconds(value);
            if (!milliseconds) {
                error = "--timeout-ms takes a whole number of milliseconds, not " + value;
                return false;
            }
            request.timeout_ms = *milliseconds;
        } else if (arg == "--as") {
            if (!ParseShape(value, request.shape)) {
                error = "--as is text, json, map or list, not " + value;
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    // Only whether --form appeared is checked; the default form Mac in the request does not count
    // as given.
    if (!form_given) {
        error = "give --form mac or --form win";
        return false;
    }
    if (request.lines.empty()) {
        error = "give at least one request line";
        return false;
    }
    return true;
}

const char* BackendCallUsage()
{
    return "Usage: backendcall --form mac|win [--interpreter PATH] [--folder DIR] [--timeout-ms N]\n"
           "                   [--as text|json|map|list] LINE...\n"
           "Starts the backend as the macOS (mac) or Windows (win) shell does, sends each LINE\n"
           "as one request and prints its reply: text as received; json as lines\n"
           "'Key: NAME, value: TEXT'; map as NAME=VALUE lines; list one element a line.\n"
           "A name, value or element holding a line end or another control character is\n"
           "written quoted, as $'...' with backslash escapes.\n"
           "  --folder DIR        mac: the resource folder (default: the current folder);\n"
           "                      win: the program folder (default: this program's folder)\n"
           "  --interpreter PATH  the backend's Python (mac: /usr/bin/python;\n"
           "                      win: DIR/resource/python/python.exe)\n"
           "  --timeout-ms N      how long a reply may take, 0 for no limit (600000)\n"
           "Exit status: 0 every reply had status \"ok\"; 3 at the first failure, its text on\n"
           "standard error; 64 bad usage.\n";
}
