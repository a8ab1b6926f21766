/*
 * Decides whether a file URL names something strictly inside a folder by comparing the lexically
 * normalized path components one by one; non-file addresses and the folder itself are rejected.
 */
#include "OwnPage.h"

#include <filesystem>

#include "FileUrl.h"

bool IsFileInsideFolder(const std::string& address, const std::string& folder)
{
    const std::optional<std::string> path = cocoa::PathFromFileUrl(address);
    if (!path)
        return false;
    const std::filesystem::path file = std::filesystem::path(*path).lexically_normal();
    const std::filesystem::path root = std::filesystem::path(folder).lexically_normal();
    auto f = file.begin();
    for (auto r = root.begin(); r != root.end(); ++r) {
        if (r->empty())
            continue;  // a trailing separator
        if (f == file.end() || *f != *r)
            return false;
        ++f;
    }
    // At least one non-empty component must follow, so "/a/b/" against "/a/b" is rejected.
    return f != file.end() && !f->empty();
}
