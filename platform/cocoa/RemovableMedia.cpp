#include "RemovableMedia.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace cocoa {
namespace {

// The kernel writes space, tab, newline and backslash in mount paths as \ooo.
std::string DecodeOctalEscapes(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (value > 0 && value < 256) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The whole file; false with errno set when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[16 * 1024];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
}

bool IsBelow(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

RemovableMedia::RemovableMedia(std::string mountTable, std::string mediaRoot) : m_mountTable(std::move(mountTable))
{
    while (!mediaRoot.empty() && mediaRoot.back() == '/')
        mediaRoot.pop_back();
    m_mediaFolders = {mediaRoot + "/media", mediaRoot + "/run/media"};
}

RemovableMedia RemovableMedia::FromSettings(const Settings& settings)
{
    return RemovableMedia(settings.Find(kMountTableSetting).value_or(kDefaultMountTable),
                          settings.Find(kMediaRootSetting).value_or(""));
}

std::vector<std::string> RemovableMedia::MountedRemovableMedia() const
{
    std::vector<std::string> media;
    for (MountEntry& volume : MountedVolumes())
        media.push_back(std::move(volume.mountPoint));
    return media;
}

std::vector<MountEntry> RemovableMedia::MountedVolumes() const
{
    std::vector<MountEntry> media;
    std::string ignored;
    ReadMountedVolumes(media, ignored);
    return media;
}

bool RemovableMedia::ReadMountedVolumes(std::vector<MountEntry>& volumes, std::string& error) const
{
    volumes.clear();
    std::string table;
    if (!ReadWholeFile(m_mountTable, table)) {
        error = "cannot read the mount table " + m_mountTable + ": " + std::strerror(errno);
        return false;
    }
    for (MountEntry& entry : MountEntries(table))
        for (const std::string& folder : m_mediaFolders)
            if (IsBelow(entry.mountPoint, folder)) {
                volumes.push_back(std::move(entry));
                break;
            }
    return true;
}

std::vector<std::string> RemovableMedia::MountPoints(const std::string& table)
{
    std::vector<std::string> points;
    for (MountEntry& entry : MountEntries(table))
        points.push_back(std::move(entry.mountPoint));
    return points;
}

std::vector<MountEntry> RemovableMedia::MountEntries(const std::string& table)
{
    std::vector<MountEntry> entries;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        // mountinfo: "id parent major:minor root mount-point options ... - type source options"
        size_t separator = 0;
        for (size_t i = 6; i < words.size() && separator == 0; ++i)
            if (words[i] == "-")
                separator = i;
        std::string mountPoint, type, source;
        if (separator != 0) {
            mountPoint = words[4];
            type = separator + 1 < words.size() ? words[separator + 1] : "";
            source = separator + 2 < words.size() ? words[separator + 2] : "";
        } else if (words.size() >= 3) {
            // mounts: "source mount-point type options dump pass"
            mountPoint = words[1];
            type = words[2];
            source = words[0];
        } else {
            continue;
        }
        entries.push_back({DecodeOctalEscapes(mountPoint), DecodeOctalEscapes(type), DecodeOctalEscapes(source)});
    }
    return entries;
}

}  // namespace cocoa
