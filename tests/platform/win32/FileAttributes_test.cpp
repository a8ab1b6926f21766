/*
 * Tests GetFileAttributesW on real files. A folder, or a link to one, reports exactly
 * FILE_ATTRIBUTE_DIRECTORY. A missing path or dangling link gives INVALID_FILE_ATTRIBUTES with
 * ERROR_FILE_NOT_FOUND, and a path that runs through a regular file gives ERROR_PATH_NOT_FOUND. A
 * regular file has valid attributes without the directory bit.
 */
#include "FileAttributes.h"

#include "LastError.h"
#include "WideText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"

using namespace win32;
namespace fs = std::filesystem;

TEST(FileAttributes, TellFoldersFromFilesAndMissingPaths)
{
    CTempFolder folder;
    std::ofstream(folder.Path("file.txt")) << "x";
    fs::create_directory(folder.Path("dir"));
    fs::create_symlink(folder.Path("dir"), folder.Path("link"));
    fs::create_symlink(folder.Path("none"), folder.Path("dangling"));
    const struct {
        const char* name;
        DWORD attributes;
        DWORD error;
    } cases[] = {
        {"dir", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"link", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"missing", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"dangling", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"file.txt/below", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Reset first, so a success is seen to leave 0 rather than an error left over from the
        // previous case.
        SetLastError(0);
        const std::wstring path = Utf8ToWide(folder.Path(c.name));
        EXPECT_EQ(GetFileAttributesW(path.c_str()), c.attributes) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    const std::wstring file = Utf8ToWide(folder.Path("file.txt"));
    EXPECT_FALSE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    // An empty path is invalid; its last error is not checked.
    EXPECT_EQ(GetFileAttributesW(L""), INVALID_FILE_ATTRIBUTES);
}
