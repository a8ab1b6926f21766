/*
 * Lists the mounts that lie below the media folders by reading a mount table line by line and
 * keeping the matches. ReadBoundedLines reads a descriptor in fixed chunks and hands each complete
 * line to a sink, refusing a table or line past the header's bounds, while ReadTableLines opens
 * and closes the file around it. ParseMountLine accepts either the mountinfo or the mounts layout
 * and decodes octal escapes. ReadMountedVolumes drives this and filters each parsed entry with
 * IsBelow against the two folders built in the constructor; MountedVolumes and
 * MountedRemovableMedia wrap it and drop the error. MountEntries and MountPoints parse text
 * already in memory, with no folder filter and no bounds.
 */
#include "RemovableMedia.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>

namespace cocoa {
namespace {

// The kernel writes space, tab, newline and backslash in mount paths as \ooo.
std::string DecodeOctalEscapes(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        // Only a backslash followed by three octal digits is decoded: \040 gives 32, a space. A
        // backslash with fewer digits, such as \04x, is copied as it is.
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            // \000 and values past 255 (\400 to \777 reach 511) fall through, and the backslash
            // and digits are kept as literal characters.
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

std::optional<MountEntry> ParseMountLine(const std::string& line)
{
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;)
        words.push_back(word);
    // mountinfo: "id parent major:minor root mount-point options ... - type source options"
    size_t separator = 0;
    // The search starts at the seventh word, so separator is either 0 (not found) or at least 6,
    // which guarantees that words[4] exists below.
    for (size_t i = 6; i < words.size() && separator == 0; ++i)
        if (words[i] == "-")
            separator = i;
    std::string mountPoint, type, source;
    if (separator != 0) {
        mountPoint = words[4];
        // A line that ends at the separator yields an empty type and source rather than being
        // rejected.
        type = separator + 1 < words.size() ? words[separator + 1] : "";
        source = separator + 2 < words.size() ? words[separator + 2] : "";
    } else if (words.size() >= 3) {
        // mounts: "source mount-point type options dump pass"
        mountPoint = words[1];
        type = words[2];
        source = words[0];
    } else {
        // Fewer than three words, an empty line included, is not an entry.
        return std::nullopt;
    }
    return MountEntry{DecodeOctalEscapes(mountPoint), DecodeOctalEscapes(type), DecodeOctalEscapes(source)};
}

using LineSink = std::function<void(const std::string&)>;

// Hands each line, without its line end, to `sink`, holding no more than one line at
// a time; the reason when the descriptor cannot be read or goes past the bounds,
// which no real table comes near; empty when all was read.
std::string ReadBoundedLines(int fd, const LineSink& sink)
{
    std::string pending;
    char buffer[16 * 1024];
    size_t total = 0, number = 1;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::strerror(errno);
        if (got == 0) {
            // A last line without a newline is still delivered; an empty remainder, as after a
            // final newline, is not.
            if (!pending.empty())
                sink(pending);
            return "";
        }
        total += static_cast<size_t>(got);
        // The total is checked as each chunk arrives, so an oversized table is refused before its
        // remaining bytes are read; lines already handed to the sink stay handed.
        if (total > kMaxMountTableBytes)
            return "it is larger than " + std::to_string(kMaxMountTableBytes) + " bytes";
        // Splits the chunk at each newline; text after the last one stays in pending and joins the
        // next chunk, so a line split across two reads arrives whole.
        for (size_t at = 0; at < static_cast<size_t>(got);) {
            const void* newline = std::memchr(buffer + at, '\n', static_cast<size_t>(got) - at);
            const size_t stop = newline ? static_cast<size_t>(static_cast<const char*>(newline) - buffer)
                                        : static_cast<size_t>(got);
            pending.append(buffer + at, stop - at);
            // Checked as the line grows, so an over-long line is refused while holding at most the
            // bound plus one chunk; number is 1-based for the message.
            if (pending.size() > kMaxMountLineBytes)
                return "line " + std::to_string(number) + " is longer than " + std::to_string(kMaxMountLineBytes) +
                       " bytes";
            if (newline == nullptr)
                break;
            // An empty line between two newlines reaches the sink as an empty string.
            sink(pending);
            pending.clear();
            ++number;
            at = stop + 1;
        }
    }
}

// The file's lines as above; false with the reason.
bool ReadTableLines(const std::string& path, std::string& why, const LineSink& sink)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // The descriptor is closed whether or not the read succeeded.
    why = ReadBoundedLines(fd, sink);
    ::close(fd);
    return why.empty();
}

bool IsBelow(const std::string& path, const std::string& folder)
{
    // True only for paths strictly inside folder: with folder "/media", "/media/usb" matches, but
    // "/media", "/media/" and "/mediaX/usb" do not.
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

RemovableMedia::RemovableMedia(std::string mountTable, std::string mediaRoot) : m_mountTable(std::move(mountTable))
{
    // Trailing slashes are dropped so "/tmp/root/" gives "/tmp/root/media"; an empty root, or "/",
    // gives the system's /media and /run/media.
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
    // The error is dropped, so a failed read gives an empty list.
    ReadMountedVolumes(media, ignored);
    return media;
}

bool RemovableMedia::ReadMountedVolumes(std::vector<MountEntry>& volumes, std::string& error) const
{
    volumes.clear();
    const auto keep = [&](MountEntry&& entry) {
        for (const std::string& folder : m_mediaFolders)
            if (IsBelow(entry.mountPoint, folder)) {
                volumes.push_back(std::move(entry));
                return;
            }
    };
    std::string why;
    // Entries are filtered as they are parsed, so only the matching mounts are held rather than
    // the whole table.
    if (!ReadTableLines(m_mountTable, why, [&](const std::string& line) {
            if (std::optional<MountEntry> entry = ParseMountLine(line))
                keep(std::move(*entry));
        })) {
        // Entries kept before a late read error or bound are discarded, so a failed read never
        // returns a partial list.
        volumes.clear();
        error = "cannot read the mount table " + m_mountTable + ": " + why;
        return false;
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
    // Lines that ParseMountLine rejects are skipped.
    while (std::getline(lines, line))
        if (std::optional<MountEntry> entry = ParseMountLine(line))
            entries.push_back(std::move(*entry));
    return entries;
}

}  // namespace cocoa
