#pragma once
// What the hostile-input tests of morvstitch share: the program, and a snapshot of a
// folder tree that tells whether a run created, changed or widened anything in it.

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <tuple>

#include "RunProgram.h"

const std::string kMorvStitch = MORVSTITCH_PROGRAM;

struct FolderEntry {
    std::string kind;    // "file", "folder", "link -> target" or "other"
    long long size = 0;  // of files
    unsigned mode = 0;   // permission bits
    long long modified = 0;  // nanoseconds

    bool operator==(const FolderEntry& o) const
    {
        return std::tie(kind, size, mode, modified) == std::tie(o.kind, o.size, o.mode, o.modified);
    }
};

// Every entry below a folder (links not followed), by path relative to it.
struct FolderState {
    std::map<std::string, FolderEntry> entries;

    static FolderState Of(const std::string& folder)
    {
        namespace fs = std::filesystem;
        FolderState state;
        for (const auto& item : fs::recursive_directory_iterator(folder)) {
            struct stat info {};
            if (::lstat(item.path().c_str(), &info) != 0)
                continue;
            FolderEntry entry;
            if (S_ISLNK(info.st_mode))
                entry.kind = "link -> " + fs::read_symlink(item.path()).string();
            else if (S_ISDIR(info.st_mode))
                entry.kind = "folder";
            else if (S_ISREG(info.st_mode))
                entry.kind = "file";
            else
                entry.kind = "other";
            entry.size = S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size) : 0;
            entry.mode = info.st_mode & 07777;
            entry.modified = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
            state.entries[fs::relative(item.path(), folder).string()] = entry;
        }
        return state;
    }

    bool operator==(const FolderState& o) const { return entries == o.entries; }
};

inline std::ostream& operator<<(std::ostream& out, const FolderState& state)
{
    for (const auto& [name, entry] : state.entries)
        out << "\n  " << name << ": " << entry.kind << " " << entry.size << " bytes, mode " << std::oct << entry.mode
            << std::dec << ", modified " << entry.modified;
    return out;
}
