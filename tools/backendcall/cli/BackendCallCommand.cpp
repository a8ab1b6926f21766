/*
 * Runs backendcall: builds a channel to the backend for the macOS or Windows form, opens it, then
 * sends each request line in order and prints each reply in the chosen shape. The first failed or
 * refused exchange stops the run, with its reason on the error stream. After a successful open the
 * channel is always closed, and a failed write to standard output turns into a failure status. The
 * command entry checks the folder before it handles help or usage.
 */
#include "BackendCallCommand.h"

#include "MacProcessPipe.h"
#include "QuotedLine.h"
#include "ReplyJson.h"
#include "WinProcessPipe.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

std::unique_ptr<ChildProcessPipe> MakeChannel(const BackendCallRequest& request)
{
    // The mac folder is made absolute and defaults to the current folder; without --folder the
    // Windows channel uses its own default. Interpreter and timeout are set only when given,
    // leaving the channel's defaults otherwise.
    std::unique_ptr<ChildProcessPipe> channel;
    if (request.form == BackendForm::Mac) {
        std::error_code ignored;
        const std::string resources = std::filesystem::absolute(request.folder.value_or("."), ignored).string();
        channel = std::make_unique<MacProcessPipe>(resources);
    } else {
        channel = request.folder ? std::make_unique<WinProcessPipe>(*request.folder) : std::make_unique<WinProcessPipe>();
    }
    if (request.interpreter)
        channel->set_interpreter(*request.interpreter);
    if (request.timeout_ms)
        channel->set_reply_timeout_ms(*request.timeout_ms);
    return channel;
}

// The reason of a failed exchange: the backend's message, else the channel's text.
std::string FailureText(const ProcessPipe& channel, const std::string& message)
{
    // The backend's own message comes first, then the channel's failure text, then a fixed line
    // when neither says anything.
    if (!message.empty())
        return message;
    const std::string error = channel.failure_text();
    return error.empty() ? "the backend's reply has no status \"ok\"" : error;
}

bool IsSuccess(const Json::Value& reply)
{
    return reply.isObject() && reply.isMember("status") && reply_member_text(reply["status"]) == "ok";
}

std::string MessageOf(const Json::Value& reply)
{
    return reply.isObject() && reply.isMember("message") ? reply_member_text(reply["message"]) : std::string();
}

// One exchange; false with `failure` set when it failed or the backend refused.
bool Exchange(ProcessPipe& channel, ReplyShape shape, const std::string& line, std::ostream& out,
              std::string& failure)
{
    std::string message;
    // Map replies are printed only when command_line returns 0; failure is filled in either way,
    // and the caller reads it only on false.
    if (shape == ReplyShape::Map) {
        std::map<std::string, std::string> reply;
        const int code = channel.command_line(line.c_str(), reply, message);
        if (code == 0)
            for (const auto& [name, value] : reply)
                out << QuotedLine(name) << "=" << QuotedLine(value) << "\n";
        failure = FailureText(channel, message);
        return code == 0;
    }
    Json::Value reply;
    // The text shape prints the raw reply before its status is known, so a refused reply is still
    // shown; the reply is then parsed to read that status.
    if (shape == ReplyShape::Text) {
        std::string text;
        if (channel.run_command(line.c_str(), text) != 0) {
            failure = FailureText(channel, "");
            return false;
        }
        out << text << "\n";
        parse_reply_json(text, reply);
    } else if (channel.run_command(line.c_str(), reply) != 0) {
        failure = FailureText(channel, "");
        return false;
    }
    // The json listing also comes before the status check, so a refused reply is listed too.
    if (shape == ReplyShape::Json && reply.isObject())
        for (const std::string& name : reply.getMemberNames())
            out << "Key: " << QuotedLine(name) << ", value: " << QuotedLine(reply_member_text(reply[name])) << "\n";
    failure = FailureText(channel, MessageOf(reply));
    if (!IsSuccess(reply))
        return false;
    if (shape != ReplyShape::List)
        return true;
    std::vector<std::string> list;
    // A list is read only from a reply whose status is ok.
    if (!reply_result_list(reply, list)) {
        failure = "the reply holds no list";
        return false;
    }
    for (const std::string& element : list)
        out << QuotedLine(element) << "\n";
    return true;
}

}  // namespace

int RunBackendCall(const BackendCallRequest& request, std::ostream& out, std::ostream& err)
{
    std::unique_ptr<ChildProcessPipe> channel = MakeChannel(request);
    if (channel->open() != 0) {
        err << "backendcall: " << channel->failure_text() << "\n";
        return kBackendCallFailed;
    }
    int status = 0;
    int outError = 0;  // of the first reply that could not be written
    for (const std::string& line : request.lines) {
        std::string failure;
        const bool exchanged = Exchange(*channel, request.shape, line, out, failure);
        // Flushing after each exchange ties a write error to the reply it hit; only the first
        // errno is kept, and the loop goes on after it.
        if (!out.flush() && outError == 0)
            outError = errno;
        if (!exchanged) {
            err << "backendcall: " << line << ": " << failure << "\n";
            status = kBackendCallFailed;
            break;
        }
    }
    // Reached after a failed exchange as well, before the write error is reported.
    channel->close();
    // A reader that went away wanted no more (`| head -1`); a full disk or a file-size
    // limit lost replies the person asked for.
    if (outError != 0 && outError != EPIPE) {
        err << "backendcall: cannot write the replies to standard output: " << std::strerror(outError) << "\n";
        status = kBackendCallFailed;
    }
    return status;
}

int RunBackendCallCommand(int argc, char** argv)
{
    BackendCallRequest request;
    std::string error;
    bool usable = ParseBackendCallArguments(argc, argv, request, error);
    std::error_code ignored;
    // A folder that is not there would start the backend without its script.
    if (usable && request.folder && !std::filesystem::is_directory(*request.folder, ignored)) {
        error = "--folder " + *request.folder + " is not a folder";
        usable = false;
    }
    if (!usable) {
        // A usage error prints its reason and then the whole usage text on the error stream.
        std::cerr << "backendcall: " << error << "\n" << BackendCallUsage();
        return kBackendCallUsage;
    }
    if (request.help) {
        std::cout << BackendCallUsage();
        return 0;
    }
    return RunBackendCall(request, std::cout, std::cerr);
}
