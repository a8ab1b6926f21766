#pragma once
// One online service the page can log in to, and the last token each service gave.

#include "ServiceTokens.h"

#include <functional>
#include <string>

namespace winkestrix {

struct OAuthService {
    std::function<std::string(const std::string& token)> m_logoutUrl;
    std::string m_name;
    std::wstring m_redirectUri;
    std::string m_authorizeUrl;  // empty when the backend gives it per login
    std::wstring m_finishPage;
};

}  // namespace winkestrix
