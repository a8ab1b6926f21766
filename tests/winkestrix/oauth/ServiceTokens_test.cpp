/*
 * Checks that WithoutServiceTokens turns the values of token query parameters and any text equal
 * to a stored service token into ***, and that a token stored as empty stops being masked.
 */
#include "OAuthService.h"

#include <gtest/gtest.h>

using namespace winkestrix;

namespace {

TEST(WithoutServiceTokens, MasksTokenParametersAndEveryStoredTokenLongEnoughToTell)
{
    SetServiceToken("Facebook", "ab c%2Bd");
    // A one-letter token: the parameter case masks the oauth_verifier value v, but the last case
    // keeps the v in plain text unmasked.
    SetServiceToken("Dropbox", "v");
    const std::pair<std::string, std::string> cases[] = {
        {"https://m.facebook.example/logout.php?confirm=1&access_token=ab c%2Bd&next=x",
         "https://m.facebook.example/logout.php?confirm=1&access_token=***&next=x"},
        {"page said ab c%2Bd", "page said ***"},
        {"r?oauth_token=x&oauth_verifier=v&sandbox_lnb=false", "r?oauth_token=***&oauth_verifier=***&sandbox_lnb=false"},
        {"morvel-login", "morvel-login"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(WithoutServiceTokens(text), expected) << text;
    SetServiceToken("Facebook", "");
    SetServiceToken("Dropbox", "");
    EXPECT_EQ(WithoutServiceTokens("page said ab c%2Bd"), "page said ab c%2Bd") << "a token let go is no secret";
}

}  // namespace
