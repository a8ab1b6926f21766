/*
 * Sends one thumbnail request over the backend pipe and copies the reply's path and size out.
 */
#include "BackendThumbnail.h"

#include <map>

#include "BackendLine.h"
#include "ProcessPipe.h"

ThumbnailAnswer RequestThumbnail(ProcessPipe* pipe, const std::string& path, std::string& thumbnail,
                                 std::string& size, bool overwrite)
{
    std::string quoted;
    // Quoting is checked before the pipe, so an unsafe path is Refused even when there is no pipe.
    if (!QuoteBackendArgument(path, quoted))
        return ThumbnailAnswer::Refused;
    if (pipe == nullptr)
        return ThumbnailAnswer::Failed;
    const std::string line = (overwrite ? "overwrite_thumbnail " : "update_thumbnail ") + quoted;
    std::map<std::string, std::string> reply;
    std::string message;
    // operator[] adds an empty status when the reply has none, which then counts as not ok.
    if (pipe->command_line(line.c_str(), reply, message) != ProcessPipe::kSucceeded || reply["status"] != "ok")
        return ThumbnailAnswer::Failed;
    if (auto found = reply.find("thumbnail_path"); found != reply.end())
        thumbnail = found->second;
    if (auto found = reply.find("size"); found != reply.end())
        size = found->second;
    return ThumbnailAnswer::Answered;
}
