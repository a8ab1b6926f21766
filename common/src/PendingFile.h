#pragma once
// A file written under a temporary name beside its target and renamed into place
// only when complete: a failed or abandoned write leaves neither a truncated file
// nor a damaged earlier file of the same name.

#include <string>

class CPendingFile {
public:
    // Creates an empty, uniquely named hidden file in the target's folder. Throws
    // CEngineError when that folder does not take a new file.
    explicit CPendingFile(std::string target);
    // Removes the temporary file unless it was committed.
    ~CPendingFile();
    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;

    // Where the content goes until Commit.
    const std::string& Path() const { return m_path; }

    // Renames the temporary file over the target. Throws CEngineError on failure,
    // leaving the target as it was.
    void Commit();

private:
    std::string m_target;
    std::string m_path;
    bool m_committed = false;
};
