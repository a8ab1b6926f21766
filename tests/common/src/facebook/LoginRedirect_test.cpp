/*
 * Tests for the login-address helpers. ExtractAccessToken takes the token from the fragment.
 * TokenFromLoginRedirect returns it only when the address itself is the login success address.
 * IsLoginPageAddress and IsUserDenial recognise the login page and a refusal.
 */
#include "FacebookEndpoints.h"
#include "LoginRedirect.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace facebook;

TEST(LoginRedirect, TakesTheTokenFromTheFragment)
{
    struct Case {
        const char* address;
        std::optional<std::string> token;
    };
    // Only the fragment counts: a token in the query, a missing key or an empty value gives no
    // token. When the key repeats, the first value wins.
    const Case cases[] = {
        {"https://www.facebook.com/connect/login_success.html#access_token=EAAB12&expires_in=5183", "EAAB12"},
        {"https://www.facebook.com/connect/login_success.html#access_token=EAAB12", "EAAB12"},
        {"https://www.facebook.com/connect/login_success.html#access_token=first&x=1#access_token=second", "first"},
        {"https://www.facebook.com/connect/login_success.html?access_token=EAAB12", std::nullopt},
        {"https://www.facebook.com/connect/login_success.html?error_reason=user_denied#_=_", std::nullopt},
        {"https://www.facebook.com/connect/login_success.html#access_token=&expires_in=0", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractAccessToken(c.address), c.token) << c.address;
}

TEST(LoginRedirect, AcceptsATokenOnlyFromTheLoginSuccessAddress)
{
    const std::string success = "https://www.facebook.com/connect/login_success.html";
    struct Case {
        const char* address;
        bool accepted;
    };
    // Accepted: scheme and host in any case, the default port 443 written out, and a query before
    // the fragment. Refused: another host, plain http, another port or path, a host placed after
    // "@", the success address inside a query, and a non-web scheme.
    const Case cases[] = {
        {"https://www.facebook.com/connect/login_success.html#access_token=T1&e=1", true},
        {"HTTPS://WWW.FACEBOOK.COM:443/connect/login_success.html#access_token=T1", true},
        {"https://www.facebook.com/connect/login_success.html?x=y#access_token=T1", true},
        {"https://evil.example/connect/login_success.html#access_token=T1", false},
        {"http://www.facebook.com/connect/login_success.html#access_token=T1", false},
        {"https://www.facebook.com:8443/connect/login_success.html#access_token=T1", false},
        {"https://www.facebook.com/connect/other.html#access_token=T1", false},
        {"https://www.facebook.com@evil.example/connect/login_success.html#access_token=T1", false},
        {"https://evil.example/?next=https://www.facebook.com/connect/login_success.html#access_token=T1", false},
        {"javascript:alert(1)//#access_token=T1", false},
    };
    for (const Case& c : cases) {
        // A token is returned only for an accepted address, and then it is the fragment's value
        // T1.
        const std::optional<std::string> token = TokenFromLoginRedirect(c.address, success);
        EXPECT_EQ(token.has_value(), c.accepted) << c.address;
        if (c.accepted) {
            EXPECT_EQ(*token, "T1") << c.address;
        }
    }
}

TEST(LoginRedirect, KnowsTheLoginPageAndTheRefusal)
{
    const FacebookEndpoints endpoints;
    EXPECT_TRUE(IsLoginPageAddress("https://www.facebook.com/login.php", endpoints.LoginPageAddress()));
    // The match is exact: an added query makes it not the login page.
    EXPECT_FALSE(IsLoginPageAddress("https://www.facebook.com/login.php?next=1", endpoints.LoginPageAddress()));
    // A refusal is recognised from error_description in the query, and a token-bearing address is
    // not one.
    EXPECT_TRUE(IsUserDenial(
        "https://www.facebook.com/connect/login_success.html?error_description=The+user+denied+your+request."));
    EXPECT_FALSE(IsUserDenial("https://www.facebook.com/connect/login_success.html#access_token=T1"));
}

}  // namespace
