/*
 * Reads the update feed's JSON into items and picks the newest by comparing versions part by part
 * as decimal digit strings. ParseAppcastFeed fills the items. NewestItem then walks them with
 * CompareVersions, which splits each version with VersionNumbers and orders the parts with
 * CompareNumbers.
 */
#include "AppcastFeed.h"

#include <json/json.h>

#include <exception>
#include <sstream>

namespace cocoa {
namespace {

// The leading digits of each part, without leading zeros; compared as long numbers
// so that no version overflows.
std::vector<std::string> VersionNumbers(const std::string& version)
{
    std::vector<std::string> numbers;
    std::string part;
    std::istringstream in(version);
    while (std::getline(in, part, '.')) {
        size_t end = 0;
        while (end < part.size() && part[end] >= '0' && part[end] <= '9')
            ++end;
        size_t start = 0;
        while (start < end && part[start] == '0')
            ++start;
        // A part with no leading digits, or with only zeros, becomes the empty string, which
        // counts as 0: "007rc" gives "7" and "abc" gives "".
        numbers.push_back(part.substr(start, end - start));
    }
    return numbers;
}

int CompareNumbers(const std::string& a, const std::string& b)
{
    // Without leading zeros, the longer digit string is the larger number, so "10" beats "9" on
    // length alone; equal lengths compare character by character.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

bool ParseAppcastFeed(const std::string& text, std::vector<AppcastItem>& items, std::string& error)
{
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string parseErrors;
    std::istringstream in(text);
    bool parsed = false;
    try {
        parsed = Json::parseFromStream(builder, in, &root, &parseErrors);
    } catch (const std::exception&) {
        // the reader throws on nesting past its depth limit
    }
    if (!parsed || !root.isObject()) {
        error = "the feed is not a JSON object";
        return false;
    }
    const Json::Value& list = root["items"];
    if (!list.isArray()) {
        error = "the feed has no \"items\" array";
        return false;
    }
    // Items are appended to whatever items already holds. Entries that are not objects, or that
    // lack a non-empty text version, are skipped without failing the parse.
    for (const Json::Value& entry : list) {
        if (!entry.isObject() || !entry["version"].isString() || entry["version"].asString().empty())
            continue;
        AppcastItem item;
        item.version = entry["version"].asString();
        if (entry["url"].isString())
            item.url = entry["url"].asString();
        if (entry["title"].isString())
            item.title = entry["title"].asString();
        items.push_back(item);
    }
    return true;
}

int CompareVersions(const std::string& a, const std::string& b)
{
    const std::vector<std::string> left = VersionNumbers(a);
    const std::vector<std::string> right = VersionNumbers(b);
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        // A missing part counts as the empty string, so "1.2" and "1.2.0" are equal, while "1.2.1"
        // is newer than both.
        const int order = CompareNumbers(i < left.size() ? left[i] : "", i < right.size() ? right[i] : "");
        if (order != 0)
            return order;
    }
    return 0;
}

const AppcastItem* NewestItem(const std::vector<AppcastItem>& items)
{
    const AppcastItem* newest = nullptr;
    // Only a strictly newer version replaces the current choice, so among equal versions the first
    // in the list wins.
    for (const AppcastItem& item : items)
        if (newest == nullptr || CompareVersions(item.version, newest->version) > 0)
            newest = &item;
    return newest;
}

}  // namespace cocoa
