#pragma once
// NSBundle: a folder holding the information file "Info.json" (a JSON object of
// texts, such as "CFBundleVersion") and the resource folder "Resources" with the
// strings table "strings.json" (a JSON object, key to text); a named table, such as
// "Information", is "Information.strings.json" beside it.

#include <map>
#include <memory>
#include <string>

#include "Settings.h"

namespace cocoa {

class Bundle {
public:
    // Null, with the reason in error, when dir is not such a folder or a file in it
    // cannot be read; a missing strings table is an empty one.
    static std::unique_ptr<Bundle> Open(const std::string& dir, Settings settings, std::string& error);
    // The main bundle's folder: the folder of the running program.
    static std::string MainBundleFolder();

    // Absolute, without a trailing slash.
    const std::string& BundlePath() const { return m_path; }
    const std::string& ResourcePath() const { return m_resources; }
    // pathForResource:ofType:inDirectory:, empty when there is no such file.
    std::string PathForResource(const std::string& name, const std::string& type,
                                const std::string& directory) const;

    // The setting of that name, else the information file's text, else fallback.
    std::string Setting(const std::string& name, const std::string& fallback = "") const;
    const Settings& GetSettings() const { return m_settings; }

    // The strings table's text; empty for a missing key.
    std::string LocalizedString(const std::string& key) const;
    // The same from the named table; empty for a missing key or table.
    std::string LocalizedString(const std::string& key, const std::string& table) const;

private:
    Bundle() = default;

    std::string m_path;
    std::string m_resources;
    Settings m_settings;
    std::map<std::string, std::string> m_info;
    std::map<std::string, std::string> m_strings;
    std::map<std::string, std::map<std::string, std::string>> m_tables;
};

}  // namespace cocoa
