#include "RemovableMedia.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace cocoa {
namespace {

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// "\ooo" at `at`: its byte.
bool OctalEscapeAt(const std::string& field, size_t at, char& byte)
{
    if (field[at] != '\\' || at + 3 >= field.size() || !IsOctalDigit(field[at + 1]) ||
        !IsOctalDigit(field[at + 2]) || !IsOctalDigit(field[at + 3]))
        return false;
    byte = static_cast<char>(((field[at + 1] - '0') << 6) | ((field[at + 2] - '0') << 3) | (field[at + 3] - '0'));
    return true;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (in >> field)
        fields.push_back(field);
    return fields;
}

// mountinfo: id, parent, major:minor, root, mount point, options, optional fields
// ended by "-", then file system type, source and super options.
bool ParseMountLine(const std::string& line, MountEntry& entry)
{
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() < 6)
        return false;
    const auto separator = std::find(fields.begin() + 6, fields.end(), "-");
    if (separator == fields.end() || fields.end() - separator < 3)
        return false;
    entry.mountPoint = DecodeMountField(fields[4]);
    entry.fileSystemType = DecodeMountField(*(separator + 1));
    entry.source = DecodeMountField(*(separator + 2));
    return !entry.mountPoint.empty() && entry.mountPoint[0] == '/';
}

std::vector<std::string> SplitFolders(const std::string& text)
{
    std::vector<std::string> folders;
    std::string folder;
    std::istringstream in(text);
    while (std::getline(in, folder, ':'))
        if (!folder.empty())
            folders.push_back(folder);
    return folders;
}

bool IsExistingFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string DecodeMountField(const std::string& field)
{
    std::string decoded;
    decoded.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        char byte;
        if (OctalEscapeAt(field, i, byte)) {
            decoded += byte;
            i += 3;
        } else {
            decoded += field[i];
        }
    }
    return decoded;
}

bool ReadMountTable(const std::string& path, std::vector<MountEntry>& entries, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the mount table " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        MountEntry entry;
        if (ParseMountLine(line, entry))
            entries.push_back(std::move(entry));
    }
    return true;
}

bool IsInsideFolder(const std::string& path, const std::string& folder)
{
    const fs::path inner = fs::path(path).lexically_normal();
    const fs::path outer = fs::path(folder).lexically_normal();
    auto i = inner.begin(), o = outer.begin();
    for (; o != outer.end(); ++o) {
        if (o->empty())  // the trailing separator of "/media/"
            continue;
        if (i == inner.end() || *i != *o)
            return false;
        ++i;
    }
    for (; i != inner.end(); ++i)
        if (!i->empty())
            return true;
    return false;
}

RemovableMedia::RemovableMedia(std::string mountTable, std::vector<std::string> mediaFolders)
    : m_mountTable(std::move(mountTable)), m_mediaFolders(std::move(mediaFolders))
{
}

RemovableMedia RemovableMedia::FromSettings(const Settings& settings)
{
    return RemovableMedia(settings.Find(kMountTableSetting).value_or(kDefaultMountTable),
                          SplitFolders(settings.Find(kMediaFoldersSetting).value_or(kDefaultMediaFolders)));
}

bool RemovableMedia::Mounted(std::vector<MountEntry>& media, std::string& error) const
{
    std::vector<MountEntry> table;
    if (!ReadMountTable(m_mountTable, table, error))
        return false;
    media.clear();
    for (MountEntry& entry : table) {
        const bool inMediaFolder =
            std::any_of(m_mediaFolders.begin(), m_mediaFolders.end(),
                        [&](const std::string& folder) { return IsInsideFolder(entry.mountPoint, folder); });
        // A stale line of a table that is not the kernel's names no volume.
        if (!inMediaFolder || !IsExistingFolder(entry.mountPoint))
            continue;
        // A mount over an earlier one hides it: the later entry describes the volume.
        auto same = std::find_if(media.begin(), media.end(),
                                 [&](const MountEntry& m) { return m.mountPoint == entry.mountPoint; });
        if (same != media.end())
            *same = std::move(entry);
        else
            media.push_back(std::move(entry));
    }
    return true;
}

}  // namespace cocoa
