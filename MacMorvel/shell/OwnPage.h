#pragma once
// Whether a frame's address is a page of the application's own: a file inside the
// resource folder's html folder, once ".." and "." are resolved.

#include <string>

bool IsFileInsideFolder(const std::string& address, const std::string& folder);
