/*
 * Loads a JSON object of key-to-text pairs from a file into a map, and answers lookups and simple
 * number formatting from that map. Load must run before Text or Format if the table comes from a
 * file; otherwise the constructor's map is used.
 */
#include "DisplayStrings.h"

#include <json/json.h>

#include <fstream>

bool CDisplayStrings::Load(const std::string& path, std::string& error)
{
    // Cleared first, so every failed load leaves an empty table and each key then reads as itself.
    m_texts.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string parseErrors;
    if (!Json::parseFromStream(builder, in, &root, &parseErrors) || !root.isObject()) {
        error = path + " is not a JSON object of texts";
        return false;
    }
    // Members whose values are not strings are skipped, so they read as their keys.
    for (const std::string& key : root.getMemberNames())
        if (root[key].isString())
            m_texts[key] = root[key].asString();
    return true;
}

std::string CDisplayStrings::Text(const std::string& key) const
{
    const auto found = m_texts.find(key);
    return found == m_texts.end() ? key : found->second;
}

// For example, "%d of %d" with 3 and 7 gives "3 of 7". A third "%d" is copied as written, "%%"
// gives "%", and a trailing "%" is kept.
std::string CDisplayStrings::Format(const std::string& key, int first, int second) const
{
    const std::string format = Text(key);
    const int numbers[] = {first, second};
    std::size_t used = 0;
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const bool number = format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 'd' || format[i + 1] == 'i');
        if (number && used < 2) {
            text += std::to_string(numbers[used++]);
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            text += '%';
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}
