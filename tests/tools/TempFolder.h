/*
 * Gives each gtest test its own folder under the temporary folder, named morvel_ followed by the
 * suite and test names. SetUp builds the folder and TearDown deletes it, and Path joins a file
 * name onto it.
 */
#pragma once
// A fresh folder per test under the system's temporary folder, removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class TempFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        m_folder = std::filesystem::temp_directory_path() /
                   ("morvel_" + std::string(info->test_suite_name()) + "_" + info->name());
        // Anything left under this name by an earlier run of the same test is cleared first, so
        // every test starts on an empty folder.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

    std::filesystem::path m_folder;
};
