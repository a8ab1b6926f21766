#include "ThumbnailRequest.h"

#include <map>

#include "BackendLine.h"
#include "Log.h"
#include "ProcessPipe.h"

void write_thumbnail(ProcessPipe* pipe, const std::string& path, std::string& thumbnail, std::string& size,
                     bool overwrite)
{
    if (pipe == nullptr)
        return;
    std::string quoted;
    if (!QuoteBackendArgument(path, quoted)) {
        cocoa::Log("thumbnail refused: the picture's path holds a double quote or a line break");
        return;
    }
    const std::string line = (overwrite ? "overwrite_thumbnail " : "update_thumbnail ") + quoted;
    std::map<std::string, std::string> reply;
    std::string message;
    if (pipe->command_line(line.c_str(), reply, message) != ProcessPipe::kSucceeded || reply["status"] != "ok")
        return;
    if (auto found = reply.find("thumbnail_path"); found != reply.end())
        thumbnail = found->second;
    if (auto found = reply.find("size"); found != reply.end())
        size = found->second;
}
