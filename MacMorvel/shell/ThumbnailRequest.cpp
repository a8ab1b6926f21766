/*
 * Sends the thumbnail request only when a channel exists; the only result it logs is a path
 * refused for quoting.
 */
#include "ThumbnailRequest.h"

#include "BackendThumbnail.h"
#include "Log.h"

void write_thumbnail(ProcessPipe* pipe, const std::string& path, std::string& thumbnail, std::string& size,
                     bool overwrite)
{
    if (pipe != nullptr && RequestThumbnail(pipe, path, thumbnail, size, overwrite) == ThumbnailAnswer::Refused)
        cocoa::Log("thumbnail refused: the picture's path holds a double quote or a line break");
}
