#pragma once
// Asks the backend to make ("update_thumbnail") or remake ("overwrite_thumbnail") the
// thumbnail of a picture.

#include <string>

class ProcessPipe;

// On status "ok" sets thumbnail and size from the reply's "thumbnail_path" and
// "size", each only when present; leaves them otherwise. A null channel, a failed
// exchange or a path that cannot be quoted safely (no request is made) change nothing.
void write_thumbnail(ProcessPipe* pipe, const std::string& path, std::string& thumbnail, std::string& size,
                     bool overwrite);
