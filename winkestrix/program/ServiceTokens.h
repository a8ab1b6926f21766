#pragma once
// The last token each login service gave, and the one mask that every line the program
// writes passes: its logs, its output and its standard error.

#include <map>
#include <string>

namespace winkestrix {

// Every service's last token, "Facebook", "Picasa", "Dropbox" and "Evernote" from the
// start (empty). Any thread.
std::map<std::string, std::string> ServiceTokens();
std::string ServiceToken(const std::string& service);
void SetServiceToken(const std::string& service, const std::string& token);

// The text as logs and output may show it: the values of the token parameters and
// every stored token masked. Any thread.
std::string WithoutServiceTokens(std::string text);

}  // namespace winkestrix
