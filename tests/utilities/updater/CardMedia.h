#pragma once
// Media for the updater's tests: folders under a media root, listed in a mount table
// of the kernel's form, and a bundle whose SetFile tools record how they were called.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

inline void WriteText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Items of a volume: "a/b/" a folder, "a/b" a file holding its own name, "a->t" a link to t.
inline void MakeItems(const fs::path& volume, const std::vector<std::string>& items)
{
    fs::create_directories(volume);
    for (const std::string& item : items) {
        const size_t arrow = item.find("->");
        if (arrow != std::string::npos) {
            fs::create_directories((volume / item.substr(0, arrow)).parent_path());
            fs::create_symlink(item.substr(arrow + 2), volume / item.substr(0, arrow));
        } else if (!item.empty() && item.back() == '/') {
            fs::create_directories(volume / item);
        } else {
            WriteText(volume / item, item);
        }
    }
}

// What a folder holds, hidden items too, every item by its path inside it: a folder as
// "/", a file as its bytes, a link as "-> " and its target.
inline std::map<std::string, std::string> Contents(const fs::path& folder)
{
    std::map<std::string, std::string> items;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink())
            items[name] = "-> " + fs::read_symlink(entry.path()).string();
        else
            items[name] = entry.is_directory() ? "/" : ReadWhole(entry.path().string());
    }
    return items;
}

// A mount point as the kernel writes it: blank, tab, line end and backslash in octal.
inline std::string EscapedMountField(const std::string& path)
{
    std::string escaped;
    for (char c : path) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char code[5];
            std::snprintf(code, sizeof code, "\\%03o", static_cast<unsigned char>(c));
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

class CardMedia {
public:
    CardMedia() : m_media(m_root.path() / "media"), m_bundle(m_root.path() / "bundle")
    {
        fs::create_directories(m_media);
        WriteText(m_bundle / "Info.json", R"({"CFBundleName": "updater"})");
        WriteText(Resources() / "Information.strings.json",
                  R"({"WrongCardName": "wrong name", "NoCardsFound": "no cards"})");
        WriteText(Resources() / "icon.icns", IconBytes());
        SetFileExits(0);
        WriteTable();
    }

    static std::string IconBytes() { return std::string("icns\0\0\0\x10test-icon", 17); }

    const fs::path& Root() const { return m_root.path(); }
    const fs::path& MediaRoot() const { return m_media; }
    fs::path Resources() const { return m_bundle / "Resources"; }
    std::string BundleFolder() const { return m_bundle.string(); }

    // A volume under the media root, listed after the earlier ones.
    fs::path Volume(const std::string& name, const std::vector<std::string>& items = {})
    {
        const fs::path volume = m_media / name;
        MakeItems(volume, items);
        Mount(volume);
        return volume;
    }

    // Any path as a line of the table.
    void Mount(const fs::path& path)
    {
        m_lines += std::to_string(100 + m_count++) + " 23 0:42 / " + EscapedMountField(path.string()) +
                   " rw,nosuid,relatime shared:7 - vfat /dev/sdz1 rw,fmask=0022\n";
        WriteTable();
    }

    // Both tools record their name and arguments, a line per call, and exit with `status`.
    // Slow ones first leave StartMark() and take a second before they record.
    void SetFileExits(int status, bool slow = false)
    {
        const std::string start = slow ? "touch '" + StartMark() + "'\nsleep 1\n" : "";
        for (const char* tool : {"SetFile", "SetFile2"}) {
            const fs::path script = Resources() / tool;
            WriteText(script, "#!/bin/sh\n" + start + "printf '%s' \"$(basename \"$0\")\" >> '" + CallLog() +
                                  "'\nfor a in \"$@\"; do printf ' %s' \"$a\" >> '" + CallLog() +
                                  "'; done\nprintf '\\n' >> '" + CallLog() + "'\nexit " + std::to_string(status) +
                                  "\n");
            fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
        }
    }

    std::string CallLog() const { return (m_root.path() / "setfile.log").string(); }
    std::string StartMark() const { return (m_root.path() / "setfile.started").string(); }
    std::string SetFileCalls() const { return ReadWhole(CallLog()); }

    std::vector<std::string> Settings() const
    {
        return {"--set", "mountTable=" + TablePath(), "--set", "mediaRoot=" + m_root.path().string()};
    }

    // The updater with this bundle and these media, and any further arguments.
    ProgramRun Run(const std::vector<std::string>& extra = {}, SignalOnCue* signal = nullptr) const
    {
        std::vector<std::string> args{UPDATER_PROGRAM, "--bundle", BundleFolder()};
        for (const auto& list : {Settings(), extra})
            args.insert(args.end(), list.begin(), list.end());
        return RunProgram(args, m_root.path().string(), "/dev/null", "", signal);
    }

    std::string TablePath() const { return (m_root.path() / "mountinfo").string(); }

private:
    void WriteTable() const { WriteText(TablePath(), m_lines); }

    CTempFolder m_root{"updater"};
    fs::path m_media;
    fs::path m_bundle;
    std::string m_lines = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    int m_count = 0;
};
