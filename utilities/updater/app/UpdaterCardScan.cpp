// How the delegate tells the scanner cards among the mounted media.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CardLayout.h"
#include "UpdaterAppDelegate.h"

namespace updater {
namespace {

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

bool HasCardMark(const std::string& volume)
{
    const std::string program = volume + "/" + kSoftwareProgram;
    return IsFolder(volume + "/" + kScanFolder) || IsFolder(volume + "/" + kSoftwareFolder) ||
           (Exists(program) && !IsFolder(program));
}

bool IsFolderEntry(int folder, const dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    struct stat info {};
    return fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::vector<std::string> UpdaterAppDelegate::mountedCards() const
{
    std::vector<std::string> cards;
    // A line of a table other than the kernel's may name a folder that is gone.
    for (const std::string& medium : m_media.MountedRemovableMedia())
        if (IsFolder(medium))
            cards.push_back(medium);
    // From the last to the first; what stays keeps the order of the media.
    for (size_t i = cards.size(); i-- > 0;) {
        if (HasCardMark(cards[i]))
            continue;
        const auto folders = fileListFromPath(cards[i]);
        if (folders && !folders->empty())
            cards.erase(cards.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return cards;
}

std::optional<std::vector<std::string>> UpdaterAppDelegate::fileListFromPath(const std::string& volume)
{
    const int folder = open(volume.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return std::nullopt;
    std::vector<std::string> names = generateDirectoryList(folder);
    close(folder);
    return names;
}

std::vector<std::string> UpdaterAppDelegate::generateDirectoryList(int folder)
{
    std::vector<std::string> names;
    const int listed = dup(folder);
    DIR* listing = listed < 0 ? nullptr : fdopendir(listed);
    if (listing == nullptr) {
        if (listed >= 0)
            close(listed);
        return names;
    }
    // The copy shares the folder's reading position, which an earlier listing moved.
    rewinddir(listing);
    // A failing readdir ends the listing as its end does.
    while (const dirent* entry = readdir(listing))
        if (entry->d_name[0] != '.' && IsFolderEntry(listed, *entry))
            names.emplace_back(entry->d_name);
    closedir(listing);
    return names;
}

}  // namespace updater
