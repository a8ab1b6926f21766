#pragma once
// The texts of the string table "Display": a JSON object of key to text in a file
// beside the program. A key the table lacks reads as itself, as a localized string
// without a translation does.

#include <map>
#include <string>

class CDisplayStrings {
public:
    CDisplayStrings() = default;
    explicit CDisplayStrings(std::map<std::string, std::string> texts) : m_texts(std::move(texts)) {}

    // False, with the reason, when the file is missing or is not such an object; the
    // table is then empty.
    bool Load(const std::string& path, std::string& error);

    std::string Text(const std::string& key) const;
    // The key's text with each "%d" (or "%i") taking the next number in turn; other
    // "%" sequences stand as written, so a text of any shape formats safely.
    std::string Format(const std::string& key, int first, int second) const;

private:
    std::map<std::string, std::string> m_texts;
};
