#pragma once
// A fresh, uniquely named folder under the system's temporary folder, removed with
// everything in it when the object goes. Unique per process, so test programs of
// several build trees may run side by side.

#include <cstdlib>
#include <filesystem>
#include <string>

class CTempFolder {
public:
    explicit CTempFolder(const std::string& prefix = "morvel")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::filesystem::filesystem_error("mkdtemp", pattern, std::error_code(errno, std::generic_category()));
        m_path = pattern;
    }
    ~CTempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string Path(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};
