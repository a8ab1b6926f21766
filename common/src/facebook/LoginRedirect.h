#pragma once
// Reading what the login window's addresses mean: the access token of an implicit
// grant, the login page reached after a logout, and the user's refusal.

#include <optional>
#include <string>

namespace facebook {

// The text after the first "#access_token=" up to the next "&" or the end; nothing
// when the address holds no such fragment or the token is empty.
std::optional<std::string> ExtractAccessToken(const std::string& address);

// The token of a redirect to the login-success address: scheme, host (with port) and
// path must be those of `successAddress`, so a page elsewhere cannot hand in a token.
std::optional<std::string> TokenFromLoginRedirect(const std::string& address, const std::string& successAddress);

// The address is the login page itself (the logout's destination).
bool IsLoginPageAddress(const std::string& address, const std::string& loginPageAddress);

// The address tells that the user refused the login dialog.
bool IsUserDenial(const std::string& address);

}  // namespace facebook
