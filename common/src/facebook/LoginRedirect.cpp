/*
 * Interprets addresses the login window reaches: the token from an implicit-grant redirect,
 * checked against the expected success address, the login page, and the refusal marker.
 */
#include "LoginRedirect.h"

#include "WebAddress.h"

namespace facebook {

std::optional<std::string> ExtractAccessToken(const std::string& address)
{
    static const std::string kMark = "#access_token=";
    // The mark is searched for anywhere in the address.
    // "…/success#access_token=ab12&expires_in=60" gives "ab12".
    const size_t mark = address.find(kMark);
    if (mark == std::string::npos)
        return std::nullopt;
    const size_t start = mark + kMark.size();
    const size_t end = address.find('&', start);
    std::string token = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (token.empty())
        return std::nullopt;
    return token;
}

std::optional<std::string> TokenFromLoginRedirect(const std::string& address, const std::string& successAddress)
{
    const std::optional<WebAddress> got = ParseWebAddress(address);
    const std::optional<WebAddress> expected = ParseWebAddress(successAddress);
    // An address that either side cannot parse is treated like one that points elsewhere: no
    // token.
    if (!got || !expected || !SameResource(*got, *expected))
        return std::nullopt;
    return ExtractAccessToken(address);
}

bool IsLoginPageAddress(const std::string& address, const std::string& loginPageAddress)
{
    // Exact string equality, so any added query or fragment makes it false.
    return address == loginPageAddress;
}

// The marker is matched with its spaces encoded as '+', anywhere in the address.
bool IsUserDenial(const std::string& address) { return address.find("The+user+denied+your+request") != std::string::npos; }

}  // namespace facebook
