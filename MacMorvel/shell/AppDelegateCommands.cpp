// The page commands' work: folder, launch, manual, versions and the backend command.

#include "AppDelegate.h"
#include "BackendLine.h"
#include "HandlerGuard.h"
#include "Log.h"
#include "OpenPanel.h"
#include "ProcessPipe.h"
#include "VersionAnswers.h"

using cocoa::Log;
using cocoa::ScriptValue;

namespace {

// The page's answer to a backend command that failed, in the form the page has always
// been given ("command failed").
std::string CommandFailure(const std::string& message)
{
    return "{'status':'error', 'message':'" + message + "'}";
}

// The arguments' texts, for as long as the backend line is made from them; false, with
// `refusal` naming it, at the first argument that is no text.
bool ArgumentTexts(const ArgList& args, std::vector<std::string>& texts, std::string& refusal)
{
    texts.reserve(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].kind() != ScriptValue::Kind::String) {
            refusal = "argument " + std::to_string(i + 1) + ": expected a string, got " +
                      cocoa::KindName(args[i].kind());
            return false;
        }
        texts.push_back(args[i].AsString());
    }
    return true;
}

}  // namespace

void AppDelegate::morvLaunch(const ArgList& args)
{
    CaughtAs("morvLaunch", [&] {
        Log("morvLaunch");
        // An empty list throws as the first element of an empty array would.
        if (args.empty())
            throw std::out_of_range("no file to launch");
        m_env.workspace.OpenFile(args.front().AsString());
    });
}

void AppDelegate::morvOpenManual()
{
    CaughtAs("morvOpenManual", [&] {
        Log("morvOpenManual");
        m_env.workspace.OpenFile(m_env.bundle.ResourcePath() + "/docs/QuickStartGuide.pdf");
    });
}

void AppDelegate::morvChooseDir()
{
    cocoa::OpenPanel panel(m_env.ui, m_env.panelAnswers);
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.allowsMultipleSelection = false;
    // A cancelled choice is answered too, with an empty path: the page waits for it.
    const bool chosen = panel.RunModal() == cocoa::OpenPanel::OK && !panel.Urls().empty();
    Log("JS morvChooseDirCallback ");
    CallPage("morvChooseDirCallback", {ScriptValue::String(chosen ? panel.Urls().front() : std::string())});
}

void AppDelegate::currentVersion()
{
    const std::string text = VersionAnswer(m_env.bundle.Setting("CFBundleVersion"));
    Log("JS versionCheckCallback");
    CallPage("versionCheckCallback", {ScriptValue::String(text)});
}

void AppDelegate::checkVersion()
{
    if (!m_updater)
        return;
    m_updater->SetDelegate(this);
    m_updater->CheckForUpdateInformation();
}

void AppDelegate::backgroundUpdate()
{
    if (m_updater)
        m_updater->CheckForUpdatesInBackground();
}

void AppDelegate::UpdaterDidFindValidUpdate(const cocoa::AppcastItem& item)
{
    {
        std::lock_guard<std::mutex> lock(m_appcastMutex);
        _appcast = std::make_unique<cocoa::AppcastItem>(item);
    }
    finishCheckVersion(&item.version);
}

void AppDelegate::UpdaterDidNotFindUpdate()
{
    {
        std::lock_guard<std::mutex> lock(m_appcastMutex);
        _appcast.reset();
    }
    finishCheckVersion(nullptr);
}

void AppDelegate::UpdaterDidAbortWithError(const std::string&)
{
    {
        std::lock_guard<std::mutex> lock(m_appcastMutex);
        _appcast.reset();
    }
    // The reason is in the log already; the page must not take it for "up to date".
    Log("JS versionCheckCallback");
    CallPage("versionCheckCallback", {ScriptValue::String(FailedVersionAnswer(m_env.bundle.Setting("CFBundleVersion")))});
}

void AppDelegate::finishCheckVersion(const std::string* version)
{
    const std::string current = m_env.bundle.Setting("CFBundleVersion");
    const std::string text = version ? NewerVersionAnswer(*version, current) : VersionAnswer(current);
    Log("JS versionCheckCallback");
    CallPage("versionCheckCallback", {ScriptValue::String(text)});
}

void AppDelegate::morvCommand(const ArgList& args, const std::string& callback)
{
    CaughtAs("morvCommand", [&] {
        if (args.empty())
            return;
        std::string line;
        std::string answer = CommandFailure("command failed");
        std::vector<std::string> texts;
        std::string refusal;
        if (!ArgumentTexts(args, texts, refusal)) {
            Log("command refused: " + refusal);
            answer = CommandFailure(refusal);
        } else if (!QuotedBackendLine(texts, line)) {
            Log("command refused: an argument holds a double quote or a line break");
        } else {
            Log("command: " + line);
            std::string reply;
            ProcessPipe* pipe = _cmdpipe.get();
            if (pipe && pipe->run_command(line.c_str(), reply) == ProcessPipe::kSucceeded)
                answer = std::move(reply);
        }
        Log("result: " + answer);
        if (!callback.empty())
            PerformOnMainThread(
                [this, callback, answer = std::move(answer)] { morvCommandNotify(callback, answer); });
    });
}

void AppDelegate::morvCommandRefused(const std::string& callback, const std::string& reason)
{
    if (!callback.empty())
        morvCommandNotify(callback, CommandFailure(reason));
}

void AppDelegate::morvCommandNotify(const std::string& function, const std::string& answer)
{
    Log("calling: " + function);
    // Not through a list of values to copy from: a long answer is held once more, not twice.
    std::vector<ScriptValue> args;
    args.push_back(ScriptValue::String(answer));
    CallPage(function, args);
}
