/*
 * A gtest fixture that owns a CTempFolder made with "scangen" in SetUp and caches its path. Path
 * joins names onto that path, and TearDown destroys the CTempFolder.
 */
#pragma once
// A fresh folder per test, removed afterwards.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TempFolder.h"

class TempFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_temp = std::make_unique<CTempFolder>("scangen");
        // m_folder is read from m_temp, so it is only meaningful between SetUp and TearDown.
        m_folder = m_temp->path();
    }
    void TearDown() override { m_temp.reset(); }

    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

    std::unique_ptr<CTempFolder> m_temp;
    std::filesystem::path m_folder;
};
