#pragma once
// What the login window makes of an address its main frame starts to load: the
// service's redirect with the token, the service's finish page, or neither. Safe on
// any text.

#include "LoginServices.h"

#include <optional>
#include <string>

namespace winkestrix {

// The value of the query or fragment parameter `name` (case-sensitive), '+' read as a
// space and percent escapes left as they are; empty when the address has no '?' or
// '#', or no such parameter. A piece without '=' runs into the next key.
std::wstring GetUrlParameter(const std::wstring& url, const std::wstring& name);
void PlusToSpace(std::wstring& text);

// The address with the "www." after "https://" left out; the address itself when it
// has none there (the scheme is not looked at).
std::wstring WithoutWww(const std::wstring& url);

// The address begins with the service's redirect address, with or without its "www.".
bool IsRedirectUrl(const OAuthService& service, const std::wstring& url);

// The address ends a logout or a refused login. Decided by the service word the address
// holds, whichever service is asking; an address without one ends every login.
bool IsFinishPage(const OAuthService& service, const std::wstring& url);

// The parameter that carries the service's login value in its redirect.
std::wstring LoginValueParameter(const OAuthService& service);

// The login window's answer to its main frame starting to load `url`: the value to
// close with (the token, the verifier, or empty), or nothing to go on.
std::optional<std::string> LoginOutcome(const OAuthService& service, const std::wstring& url);

}  // namespace winkestrix
