/*
 * Checks a path in order: that it exists (links followed, no exception thrown), that it is a
 * regular file, then that it opens for reading. The first failure names the problem, and an empty
 * string means there is none.
 */
#include "ScanFile.h"

#include <filesystem>
#include <fstream>

std::string ScanFileProblem(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        return path + ": no such file";
    if (!std::filesystem::is_regular_file(status))
        return path + ": not a file";
    if (!std::ifstream(path, std::ios::binary))
        return path + ": cannot be read";
    return "";
}
