/*
 * Tests for RedactSecrets. It replaces the value after a secret key such as access_token,
 * oauth_token or oauth_verifier with ***, in a query, a fragment, JSON, percent-encoded text and
 * any letter case. Given a list of known secrets, it also hides each of them wherever it stands.
 */
#include "SecretRedaction.h"

#include <gtest/gtest.h>

namespace {

using facebook::RedactSecrets;

TEST(SecretRedaction, HidesTheValueOfEverySecretKeyWhereverItStands)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // A value ends at "&", a space, a quote or an encoded "%26", and everything after that is
    // kept. An empty value or a longer key such as access_tokens is left alone.
    const Case cases[] = {
        {"https://m.facebook.com/logout.php?confirm=1&access_token=EAAB12&next=https://www.facebook.com/login.php",
         "https://m.facebook.com/logout.php?confirm=1&access_token=***&next=https://www.facebook.com/login.php"},
        {"https://x/connect/login_success.html#access_token=EAAB12&expires_in=3600",
         "https://x/connect/login_success.html#access_token=***&expires_in=3600"},
        {"URL https://x/cb#access_token=EAAB12", "URL https://x/cb#access_token=***"},
        {"oauth_token=abc&oauth_verifier=def", "oauth_token=***&oauth_verifier=***"},
        {"{\"access_token\": \"EAAB12\", \"x\": 1}", "{\"access_token\": \"***\", \"x\": 1}"},
        {"next=https%3A%2F%2Fh%2Fp%3Faccess_token%3DEAAB12%26a%3Db", "next=https%3A%2F%2Fh%2Fp%3Faccess_token%3D***%26a%3Db"},
        {"ACCESS_TOKEN=EAAB12 more", "ACCESS_TOKEN=*** more"},
        {"a access_token=one b access_token=two", "a access_token=*** b access_token=***"},
        // Nothing to hide: keys without a value, words that only start like a key.
        {"access_token=&next=x", "access_token=&next=x"},
        {"access_tokens=abc and access_token alone", "access_tokens=abc and access_token alone"},
        {"plain text", "plain text"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RedactSecrets(c.text), c.expected) << c.text;
}

TEST(SecretRedaction, HidesAKnownSecretAlsoWithoutItsKey)
{
    // The known secret is hidden even though no key precedes it.
    EXPECT_EQ(RedactSecrets("JS morvShareFacebookCallback (token=EAAB12)", {"EAAB12"}),
              "JS morvShareFacebookCallback (token=***)");
    EXPECT_EQ(RedactSecrets("EAAB12 then EAAB12", {"EAAB12"}), "*** then ***");
    // A secret that holds a shorter one is hidden whole, not in pieces.
    EXPECT_EQ(RedactSecrets("x EAAB12-long y", {"EAAB12", "EAAB12-long"}), "x *** y");
    // An empty entry in the list hides nothing.
    EXPECT_EQ(RedactSecrets("nothing held", {""}), "nothing held");
}

}  // namespace
