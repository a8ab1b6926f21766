/*
 * Opens a bundle folder by loading its information file, its main strings table and every named
 * strings table into maps at once, so later lookups read memory only. Open checks the folder and
 * its Resources folder, then reads the tables with ReadTextTable and ReadNamedTables. Any read
 * failure drops the whole bundle and leaves the reason in error.
 */
#include "Bundle.h"

#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace cocoa {
namespace {

// A JSON object of texts; numbers and booleans count as their text.
bool ReadTextTable(const fs::path& file, std::map<std::string, std::string>& table, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string parseErrors;
    if (!Json::parseFromStream(builder, in, &root, &parseErrors) || !root.isObject()) {
        error = file.string() + " is not a JSON object";
        return false;
    }
    for (const std::string& name : root.getMemberNames()) {
        const Json::Value& value = root[name];
        // Members of other kinds, such as objects, arrays and null, are left out; a number such as
        // 3 is stored as "3".
        if (value.isString() || value.isNumeric() || value.isBool())
            table[name] = value.asString();
    }
    return true;
}

// Every "NAME.strings.json" of the folder, by NAME.
bool ReadNamedTables(const fs::path& folder, std::map<std::string, std::map<std::string, std::string>>& tables,
                     std::string& error)
{
    static const std::string suffix = ".strings.json";
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The name must be longer than the suffix, so a file called just ".strings.json" is
        // skipped rather than read as a table with an empty name.
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // The first unreadable table ends the listing and fails the whole read.
        if (!ReadTextTable(entry.path(), tables[name.substr(0, name.size() - suffix.size())], error))
            return false;
    }
    // ec is set when the folder cannot be opened for listing, in which case the loop ran no times.
    if (ec) {
        error = "cannot list " + folder.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Bundle> Bundle::Open(const std::string& dir, Settings settings, std::string& error)
{
    std::error_code ec;
    fs::path path = fs::absolute(dir, ec).lexically_normal();
    if (ec || !fs::is_directory(path, ec)) {
        error = "no bundle folder at " + dir;
        return nullptr;
    }
    // lexically_normal keeps the trailing slash of "dir/" as an empty file name; taking the parent
    // path removes it, so BundlePath ends without a slash.
    if (!path.has_filename())
        path = path.parent_path();
    std::unique_ptr<Bundle> bundle(new Bundle);
    bundle->m_path = path.string();
    bundle->m_resources = (path / "Resources").string();
    bundle->m_settings = std::move(settings);
    if (!fs::is_directory(bundle->m_resources, ec)) {
        error = "the bundle " + bundle->m_path + " has no Resources folder";
        return nullptr;
    }
    // Info.json is required, unlike strings.json, whose absence leaves m_strings empty.
    if (!ReadTextTable(path / "Info.json", bundle->m_info, error))
        return nullptr;
    const fs::path strings = fs::path(bundle->m_resources) / "strings.json";
    if (fs::exists(strings, ec) && !ReadTextTable(strings, bundle->m_strings, error))
        return nullptr;
    if (!ReadNamedTables(bundle->m_resources, bundle->m_tables, error))
        return nullptr;
    return bundle;
}

std::string Bundle::MainBundleFolder()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // Reads the program's own path through the Linux /proc link; when that fails, the current
    // working folder is returned instead.
    return ec ? fs::current_path(ec).string() : self.parent_path().string();
}

std::string Bundle::PathForResource(const std::string& name, const std::string& type,
                                    const std::string& directory) const
{
    fs::path file = fs::path(m_resources);
    if (!directory.empty())
        file /= directory;
    // Name "icon" with type "png" becomes "icon.png"; an empty type uses the name as it is.
    file /= type.empty() ? name : name + "." + type;
    std::error_code ec;
    return fs::is_regular_file(file, ec) ? file.string() : std::string();
}

std::string Bundle::Setting(const std::string& name, const std::string& fallback) const
{
    // Settings win over the information file, so a setting can override a value such as
    // CFBundleVersion.
    if (auto value = m_settings.Find(name))
        return *value;
    auto it = m_info.find(name);
    return it == m_info.end() ? fallback : it->second;
}

std::string Bundle::LocalizedString(const std::string& key) const
{
    auto it = m_strings.find(key);
    return it == m_strings.end() ? std::string() : it->second;
}

std::string Bundle::LocalizedString(const std::string& key, const std::string& table) const
{
    auto found = m_tables.find(table);
    if (found == m_tables.end())
        return std::string();
    auto it = found->second.find(key);
    return it == found->second.end() ? std::string() : it->second;
}

}  // namespace cocoa
