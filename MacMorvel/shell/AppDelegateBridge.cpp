// What the page reaches through `app`, and the dispatcher of its commands.

#include <cmath>
#include <cstdio>

#include "AppDelegate.h"
#include "Log.h"

using cocoa::Log;
using cocoa::ScriptValue;

namespace {

// How a page value shows in a log line, as the value's description would.
std::string Describe(const ScriptValue& value)
{
    // Strings are shown as they are, booleans as "1" or "0", and any other kind as its kind name.
    switch (value.kind()) {
    case ScriptValue::Kind::String:
        return value.AsString();
    case ScriptValue::Kind::Number: {
        char text[32];
        // "%.15g" keeps up to 15 significant digits and drops trailing zeros: 3 gives "3", 2.5
        // gives "2.5", 1e20 gives "1e+20"; 32 bytes holds any of these.
        std::snprintf(text, sizeof text, "%.15g", value.AsNumber());
        return text;
    }
    case ScriptValue::Kind::Boolean:
        return value.AsBool() ? "1" : "0";
    default:
        return cocoa::KindName(value.kind());
    }
}

const ScriptValue& Argument(const std::vector<ScriptValue>& args, size_t index)
{
    // An index past the end yields a shared default value, so a page call with too few arguments
    // reaches the command rather than reading out of range.
    static const ScriptValue undefined;
    return index < args.size() ? args[index] : undefined;
}

template <typename Work>
void Guarded(const char* where, Work work)
{
    // Like `CaughtAs`, but returns nothing; a throw is logged and swallowed.
    try {
        work();
    } catch (const std::exception& e) {
        Log(std::string("exception in ") + where + ": " + e.what());
    } catch (...) {
        Log(std::string("exception in ") + where + ": unknown exception");
    }
}

}  // namespace

bool AppDelegate::InvokeFromPage(const std::string& name, const std::vector<ScriptValue>& args, cocoa::WebFrame&)
{
    // Only these three names are handled; false tells the caller the name is not one of the
    // application's.
    if (name == "sendMessage")
        sendMessage(Argument(args, 0), Argument(args, 1));
    else if (name == "setMessageCallback")
        setMessageCallback(Argument(args, 0), Argument(args, 1));
    else if (name == "commandLine")
        commandLine(Argument(args, 0), Argument(args, 1));
    else
        return false;
    return true;
}

ArgList AppDelegate::jsArgList(const ScriptValue& args)
{
    const auto& elements = args.Elements();
    ArgList list;
    list.reserve(elements.size());
    // Copying stops at the first undefined element: ["a", "b", undefined, "c"] gives ["a", "b"].
    for (const ScriptValue& element : elements) {
        if (element.IsUndefined())
            break;
        list.push_back(element);
    }
    return list;
}

void AppDelegate::sendMessage(const ScriptValue& name, const ScriptValue& args)
{
    Guarded("sendMessage", [&] {
        Log("sendMessage '" + Describe(name) + "'");
        Dispatch(name.AsString(), args);
    });
}

void AppDelegate::setMessageCallback(const ScriptValue& name, const ScriptValue& callback)
{
    cocoa::WebScriptObject* main = _webview.WindowScriptObject();
    // The callback is kept only if the name is a string, the value is a function, and it belongs
    // to the main window's global context; anything else is dropped without a word. A second call
    // with the same name replaces the first.
    if (name.kind() != ScriptValue::Kind::String || !callback.IsFunction() || main == nullptr ||
        callback.FunctionContext() != main->GlobalContext())
        return;
    _jscallbacks[name.AsString()] = callback;
}

void AppDelegate::commandLine(const ScriptValue& args, const ScriptValue& callback)
{
    Guarded("commandLine", [&] {
        ArgList list = jsArgList(args);
        std::string function = callback.AsString();
        // The list is moved into the task and the callback name copied, so nothing refers back to
        // the page's values; if no thread starts, the page's callback still gets an error answer.
        PerformInBackground(
            "commandLine", [this, list = std::move(list), function] { m_handlers->morvCommand(list, function); },
            [this, function] { morvCommandRefused(function, "no thread could be started for it"); });
    });
}

void AppDelegate::Dispatch(const std::string& name, const ScriptValue& args)
{
    // `h` is captured by reference in the background tasks, so the handler object must outlive
    // every task started here. Names that match no branch are ignored.
    PageCommandHandlers& h = *m_handlers;
    if (name == "morvstitchthumbs") {
        // Where a third argument is given, it answers the page when no background thread could be
        // started.
        PerformInBackground(name, [&h] { h.morvStitchThumbsThread(); }, [this] { morvStitchThumbsRefused(); });
    } else if (name == "morvstitch") {
        // The arguments are converted here, on the calling thread, before the task takes its own
        // copy.
        PerformInBackground(name, [&h, list = jsArgList(args)] { h.morvStitchThread(list); },
                            [this] { morvStitchRefused(); });
    } else if (name == "morvstitchcancel") {
        PerformInBackground(name, [&h] { h.morvStitchCancel(); });
    } else if (name == "morvrecordaudio") {
        PerformInBackground(name, [&h] { h.morvRecordAudio(); });
    } else if (name == "morvstoprecordaudio") {
        PerformInBackground(name, [&h] { h.morvStopRecordAudio(); });
    } else if (name == "morvsaveaudio") {
        PerformInBackground(name, [&h] { h.morvSaveAudio(); }, [this] { saveNotify("SaveFailure"); });
    } else if (name == "morvplaybackaudio") {
        // Each waits for the other: neither may run here, and each answers unplayed.
        PerformInBackground("morvplaybackaudio monitor", [&h] { h.morvMonitorPlaybackAudio(); },
                            [this] { monitorNotify(); });
        // Its fallback answers "PlayStarted" like a playback that did start.
        PerformInBackground(name, [&h] { h.morvPlaybackAudio(); }, [this] { playbackNotify("PlayStarted"); });
    } else if (name == "morvstopplaybackaudio") {
        PerformInBackground(name, [&h] { h.morvStopPlaybackAudio(); });
    } else if (name == "morvresumerecord") {
        PerformInBackground(name, [&h] { h.morvResumeRecord(); });
    } else if (name == "morvchoosedir") {
        // Queued on the main thread, as the handler interface asks for the folder chooser.
        PerformOnMainThread([&h] { h.morvChooseDir(); });
    } else if (name == "morvlaunch") {
        PerformInBackground(name, [&h, list = jsArgList(args)] { h.morvLaunch(list); });
    } else if (name == "morvsharefacebook") {
        // Without a Facebook handler, each Facebook command is dropped without an answer.
        if (m_facebook)
            m_facebook->fbLogin();
    } else if (name == "morvlogoutfacebook") {
        if (m_facebook)
            m_facebook->fbLogout();
    } else if (name == "morvuploadfacebook") {
        ArgList list = jsArgList(args);
        if (m_facebook)
            PerformInBackground(name, [facebook = m_facebook, list = std::move(list)] { facebook->morvUpload(list); });
    } else if (name == "morvcancelfacebook") {
        if (m_facebook)
            m_facebook->cancelUpload();
    } else if (name == "morvabandonfacebook") {
        if (m_facebook)
            m_facebook->abandonLogin();
    } else if (name == "openmanual") {
        PerformInBackground(name, [&h] { h.morvOpenManual(); });
    } else if (name == "currentversion") {
        // The version commands run here, on the dispatcher's own thread.
        h.currentVersion();
    } else if (name == "checkversion") {
        h.checkVersion();
    } else if (name == "backgroundupdate") {
        h.backgroundUpdate();
    }
}
