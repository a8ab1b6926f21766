#pragma once
// The update feed, in the project's own form: a JSON object whose "items" array
// lists releases, each {"version": TEXT, "url": TEXT, "title": TEXT} ("version"
// required). Versions compare number by number ("1.10" is newer than "1.9").

#include <string>
#include <vector>

namespace cocoa {

struct AppcastItem {
    std::string version;
    std::string url;
    std::string title;
};

// False with a reason when the text is not such an object; items without a version
// text are skipped.
bool ParseAppcastFeed(const std::string& text, std::vector<AppcastItem>& items, std::string& error);

// Negative, zero or positive as a is older than, as new as, or newer than b. Each
// dot-separated part counts by its leading digits (none: 0); missing parts are 0.
int CompareVersions(const std::string& a, const std::string& b);

// The newest item, or null when there is none.
const AppcastItem* NewestItem(const std::vector<AppcastItem>& items);

}  // namespace cocoa
