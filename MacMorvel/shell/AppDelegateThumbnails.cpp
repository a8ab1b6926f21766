// The thumbnail list: the backend's "stitch_list", then one thumbnail request and one
// answer per picture.

#include <string>
#include <vector>

#include "AppDelegate.h"
#include "HandlerGuard.h"
#include "Log.h"
#include "ProcessPipe.h"
#include "ThumbnailRequest.h"

using cocoa::Log;
using cocoa::ScriptValue;

void AppDelegate::morvStitchThumbsThread()
{
    CaughtAs("morvStitchThumbsThread", [&] {
        Log("begin morvStitchThumbsThread");
        ProcessPipe* pipe = _cmdpipe.get();
        std::vector<std::string> pictures;
        std::string message;
        if (pipe == nullptr || pipe->command_line("stitch_list", pictures, message) != ProcessPipe::kSucceeded)
            return;
        if (pictures.empty()) {
            const std::vector<ScriptValue> none{ScriptValue::Null(), ScriptValue::Null(), ScriptValue::Null(),
                                                ScriptValue::Null(), ScriptValue::Number(0)};
            PerformOnMainThread([this, none] { thumbNotify(none); });
            return;
        }
        const size_t count = pictures.size();
        for (size_t i = 0; i < count; ++i) {
            std::string thumbnail, size;
            write_thumbnail(pipe, pictures[i], thumbnail, size, false);
            const std::vector<ScriptValue> args{
                ScriptValue::String(pictures[i]), ScriptValue::String(thumbnail), ScriptValue::String(size),
                ScriptValue::Boolean(i + 1 == count), ScriptValue::Number(static_cast<double>(count))};
            PerformOnMainThread([this, args] { thumbNotify(args); });
        }
    });
}

void AppDelegate::thumbNotify(const std::vector<ScriptValue>& args)
{
    Log("JS morvStitchThumbsCallback");
    CallPage("morvStitchThumbsCallback", args);
}
