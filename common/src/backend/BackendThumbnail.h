#pragma once
// Asks the backend to make ("update_thumbnail") or remake ("overwrite_thumbnail") the
// thumbnail of a picture.

#include <string>

class ProcessPipe;

enum class ThumbnailAnswer {
    Answered,  // status "ok": the outputs took what the reply named
    Failed,    // no channel, a failed exchange or another status: outputs unchanged
    Refused,   // the path cannot be quoted safely: no request was made
};

// On status "ok" sets thumbnail and size from the reply's "thumbnail_path" and "size",
// each only when present; leaves them otherwise.
ThumbnailAnswer RequestThumbnail(ProcessPipe* pipe, const std::string& path, std::string& thumbnail,
                                 std::string& size, bool overwrite);
