// The thumbnail list: the backend's "stitch_list", then one thumbnail request and one
// answer per picture; one answer with count -1 when there is no list.

#include <string>
#include <vector>

#include "AppDelegate.h"
#include "HandlerGuard.h"
#include "Log.h"
#include "ProcessPipe.h"
#include "ThumbnailRequest.h"

using cocoa::Log;
using cocoa::ScriptValue;

namespace {

// The one answer of a run without thumbnails; a list that could not be had still ends
// the page's wait: count -1, not 0.
std::vector<ScriptValue> NoThumbnails(int count)
{
    return {ScriptValue::Null(), ScriptValue::Null(), ScriptValue::Null(), ScriptValue::Null(),
            ScriptValue::Number(count)};
}

}  // namespace

void AppDelegate::morvStitchThumbsRefused() { thumbNotify(NoThumbnails(-1)); }

void AppDelegate::morvStitchThumbsThread()
{
    CaughtAs("morvStitchThumbsThread", [&] {
        Log("begin morvStitchThumbsThread");
        ProcessPipe* pipe = _cmdpipe.get();
        std::vector<std::string> pictures;
        std::string message;
        const bool listed =
            pipe != nullptr && pipe->command_line("stitch_list", pictures, message) == ProcessPipe::kSucceeded;
        if (!listed || pictures.empty()) {
            const std::vector<ScriptValue> none = NoThumbnails(listed ? 0 : -1);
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
