#pragma once
// What a parameter file's values were read as where that is not what they say: a
// numeric setting given "160MB" is read as 160 without complaint, and its writer
// should hear so. One of these belongs to one reading of one file, and every store
// that draws on that reading shares it, so that a value named once is not named
// again by the next copy of the settings that reads it.

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CParamFileNotes {
public:
    // fileName: how the notes name the file (params.txt).
    explicit CParamFileNotes(std::string fileName) : m_fileName(std::move(fileName)) {}

    // The first time for this setting and text: a line on standard error, kept for
    // Notes() as well. Safe from any thread.
    void NotWhole(const std::string& setting, const std::string& text, const std::string& readAs);

    std::vector<std::string> Notes() const;

private:
    const std::string m_fileName;
    mutable std::mutex m_mutex;
    std::set<std::pair<std::string, std::string>> m_named;  // setting, text
    std::vector<std::string> m_notes;
};
