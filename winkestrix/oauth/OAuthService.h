#pragma once
// One online service the page can log in to, and the last token each service gave.

#include <functional>
#include <map>
#include <string>

namespace winkestrix {

struct OAuthService {
    std::function<std::string(const std::string& token)> m_logoutUrl;
    std::string m_name;
    std::wstring m_redirectUri;
    std::string m_authorizeUrl;  // empty when the backend gives it per login
    std::wstring m_finishPage;
};

// Every service's last token, "Facebook", "Picasa", "Dropbox" and "Evernote" from the
// start (empty). Any thread.
std::map<std::string, std::string> ServiceTokens();
std::string ServiceToken(const std::string& service);
void SetServiceToken(const std::string& service, const std::string& token);

// The text as logs and output may show it: the values of the token parameters and
// every stored token masked. Any thread.
std::string WithoutServiceTokens(const std::string& text);

}  // namespace winkestrix
