/*
 * Checks how the login browser's addresses are read. GetUrlParameter pulls one named value out of
 * a redirect's query or fragment, and PlusToSpace and WithoutWww adjust text. IsRedirectUrl,
 * IsFinishPage and LoginOutcome then decide, for each service, whether a page ends the login and
 * with what value. The services are built once from TestServiceHosts, so every expected address
 * uses the .example hosts those give. Each test runs a table of cases in a loop and prints the
 * address in UTF-8 on failure, so the failing row can be found.
 */
#include "LoginAddresses.h"
#include "TestServiceHosts.h"
#include "WideText.h"

#include <gtest/gtest.h>

using namespace winkestrix;

namespace {

// Built during static initialisation and shared by every test below, so all of them see the same
// four services and the same hosts.
const OAuthService kFacebook = MakeFacebookService(TestServiceHosts());
const OAuthService kDropbox = MakeDropboxService(TestServiceHosts());
const OAuthService kPicasa = MakePicasaService(TestServiceHosts());
const OAuthService kEvernote = MakeEvernoteService(TestServiceHosts());

// Lets the address tables be written as narrow UTF-8 literals and widened only where the
// wide-string functions are called.
std::wstring W(const std::string& utf8) { return win32::Utf8ToWide(utf8); }

struct ParameterCase {
    std::wstring url, name, expected;
};

TEST(GetUrlParameter, FindsTheValueAsTheRedirectGivesIt)
{
    // The expected values show how a value is decoded: after the name, only '+' becomes a space
    // and percent escapes stay as written, so ab+c%2Bd gives "ab c%2Bd". A value runs to the next
    // '&' or the end, so any later '?', '#' or '=' stays inside it.
    const ParameterCase cases[] = {
        {L"https://www.facebook.com/connect/login_success.html#access_token=T&expires_in=3600", L"access_token", L"T"},
        {L"https://x/r#access_token=ab+c%2Bd&expires_in=1", L"access_token", L"ab c%2Bd"},
        {L"https://x/r?state=1&access_token=second", L"access_token", L"second"},
        {L"https://x/r?oauth_token=x&oauth_verifier=v&sandbox_lnb=false", L"oauth_verifier", L"v"},
        {L"https://x/r#expires_in=1&access_token=", L"access_token", L""},
        {L"https://x/r?access_token=x?y=z#w", L"access_token", L"x?y=z#w"},
        {L"https://x/r#access_token=a=b", L"access_token", L"a=b"},
        {L"https://x/r?access_token=\u00e9\u20ac\U0001F600", L"access_token", L"\u00e9\u20ac\U0001F600"},
        // Only the first '?' or '#' starts the search; a fragment after a query is part of its last value.
        {L"https://x/r?a=1#access_token=t", L"access_token", L""},
        {L"https://x/r#a=1?access_token=t", L"access_token", L""},
        {L"https://x/r?a=1&b=2&c=3", L"c", L"3"},
    };
    for (const ParameterCase& c : cases)
        EXPECT_EQ(GetUrlParameter(c.url, c.name), c.expected) << win32::WideToUtf8(c.url);
}

TEST(GetUrlParameter, GivesNothingWithoutTheParameter)
{
    // A key must match the whole name with the same case. Neither Access_Token nor my_access_token
    // counts as access_token.
    const ParameterCase cases[] = {
        {L"https://x/connect/login_success.html", L"access_token", L""},
        {L"https://x/r?error=access_denied&error_reason=user_denied", L"access_token", L""},
        {L"https://x/r?Access_Token=x", L"access_token", L""},
        {L"https://x/r?my_access_token=x", L"access_token", L""},
        // A piece without '=' runs into the next key.
        {L"https://x/r?flag&access_token=x", L"access_token", L""},
        {L"https://x/r?flag&access_token=x", L"flag&access_token", L"x"},
    };
    for (const ParameterCase& c : cases)
        EXPECT_EQ(GetUrlParameter(c.url, c.name), c.expected) << win32::WideToUtf8(c.url);
}

TEST(GetUrlParameter, MalformedAddressesGiveEmptyOrTheirLastValue)
{
    // Tracing some rows: in "?a=1&&a=2" the first a wins, giving "1". In "&?a=b" the search starts
    // at the first '?', so b is found. In "x=1?" nothing follows the '?', so x is not found. The
    // two rows with an explicit length of 10 keep a NUL inside the string: a's value stops at it,
    // giving "x", yet b=z after it is still found.
    const ParameterCase cases[] = {
        {L"", L"a", L""},          {L"?", L"a", L""},       {L"#", L"a", L""},        {L"=", L"", L""},
        {L"?=", L"", L""},         {L"?=v", L"", L"v"},     {L"?a", L"a", L""},       {L"?a=", L"a", L""},
        {L"?a=1&", L"b", L""},     {L"?a=1&=", L"b", L""},  {L"?&&&", L"a", L""},     {L"?a=1&&a=2", L"a", L"1"},
        {L"?b=&a=2", L"a", L"2"},  {L"x=1?", L"x", L""},    {L"?a=+", L"a", L" "},    {L"&?a=b", L"a", L"b"},
        {std::wstring(L"?a=x\0y&b=z", 10), L"a", L"x"}, {std::wstring(L"?a=x\0y&b=z", 10), L"b", L"z"},
    };
    for (const ParameterCase& c : cases)
        EXPECT_EQ(GetUrlParameter(c.url, c.name), c.expected) << win32::WideToUtf8(c.url);
}

TEST(GetUrlParameter, FindsTheLastOfManyParametersInAHugeAddress)
{
    // The 100000 pairs come to about 889,000 wide characters. The test checks that a key at the
    // very end is still found and that an absent key still gives empty.
    std::wstring url = L"https://x/r?";
    for (int i = 0; i < 100000; ++i)
        url += L"k" + std::to_wstring(i) + L"=v&";
    EXPECT_EQ(GetUrlParameter(url + L"access_token=z", L"access_token"), L"z");
    EXPECT_EQ(GetUrlParameter(url, L"access_token"), L"");
    // A value of 1 << 20 = 1,048,576 plus signs must come back as exactly as many spaces.
    EXPECT_EQ(GetUrlParameter(L"?a=" + std::wstring(1 << 20, L'+'), L"a"), std::wstring(1 << 20, L' '));
}

TEST(PlusToSpace, ChangesEveryPlusInPlace)
{
    // Shows that PlusToSpace changes the string it is given, and leaves the escaped %2B untouched.
    std::wstring text = L"+a++b%2B+";
    PlusToSpace(text);
    EXPECT_EQ(text, L" a  b%2B ");
}

TEST(WithoutWww, LeavesOutTheWwwAfterTheFirstEightCharacters)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"https://www.dropbox.com/morvelkestrix_login_success", L"https://dropbox.com/morvelkestrix_login_success"},
        {L"https://www.a", L"https://a"},
        {L"xxxxxxxxwww.evernote.com", L"https://evernote.com"},
        {L"https://www.", L"https://www."},
        {L"https://dropbox.com/www.x", L"https://dropbox.com/www.x"},
        {L"http://www.dropbox.com/", L"http://www.dropbox.com/"},
        {L"https://WWW.dropbox.com/", L"https://WWW.dropbox.com/"},
        {L"", L""},
        {L"www.", L"www."},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(WithoutWww(url), expected) << win32::WideToUtf8(url);
}

// One row per check: the service being asked, the address in UTF-8, and the expected answer.
struct AddressCase {
    const OAuthService* service;
    std::string url;
    bool expected;
};

TEST(IsRedirectUrl, TakesTheRedirectWithOrWithoutWww)
{
    const AddressCase cases[] = {
        {&kFacebook, "https://www.facebook.example/connect/login_success.html#access_token=t", true},
        {&kFacebook, "https://facebook.example/connect/login_success.html#access_token=t", true},
        {&kFacebook, "https://www.facebook.example/connect/login_success.htm", false},
        {&kFacebook, "http://www.facebook.example/connect/login_success.html#access_token=t", false},
        {&kFacebook, "https://WWW.facebook.example/connect/login_success.html", false},
        {&kFacebook, "https://www.dropbox.example/morvelkestrix_login_success", false},
        {&kDropbox, "https://www.dropbox.example/morvelkestrix_login_success#access_token=t", true},
        {&kDropbox, "https://dropbox.example/morvelkestrix_login_success", true},
        {&kPicasa, "https://www.google.example/morvelkestrix_login_success#access_token=t", true},
        {&kPicasa, "https://google.example/morvelkestrix_login_success", true},
        {&kPicasa, "https://accounts.google.example/morvelkestrix_login_success", false},
        {&kEvernote, "https://www.evernote.example/morvelkestrix_login_success?oauth_verifier=v", true},
        {&kEvernote, "https://evernote.example/morvelkestrix_login_success", true},
        {&kEvernote, "https://www.evernote.example/Login.action", false},
    };
    for (const AddressCase& c : cases)
        EXPECT_EQ(IsRedirectUrl(*c.service, W(c.url)), c.expected) << c.service->m_name << " " << c.url;
}

TEST(IsFinishPage, EachServicesFinishPageAndWhatIsNot)
{
    // For the Google sign-in page, a query alone does not stop it finishing (?hl=en still does),
    // but a continue address naming google does. The from= rows show words are not taken in the
    // order they appear: facebook wins over a google placed before it, while google wins over an
    // evernote placed after it. Matching the word ignores case.
    const AddressCase cases[] = {
        {&kFacebook, "https://www.facebook.example/login.php", true},
        {&kFacebook, "https://www.facebook.example/login.php?next=x", false},
        {&kFacebook, "https://www.facebook.example/dialog/oauth?client_id=1", false},
        {&kDropbox, "https://www.dropbox.example/login", true},
        {&kDropbox, "https://www.dropbox.example/login?cont=x", false},
        {&kEvernote, "https://www.evernote.example/LoggedOut.action", true},
        {&kEvernote, "https://www.evernote.example/LoggedOut.action?x=1", false},
        {&kPicasa, "https://accounts.google.example/ServiceLogin", true},
        {&kPicasa, "https://accounts.google.example/ServiceLogin?hl=en", true},
        {&kPicasa, "https://accounts.google.example/ServiceLogin?continue=https://accounts.google.example/o/oauth2/auth",
         false},
        {&kPicasa,
         "https://accounts.google.example/ServiceLogin?continue=https://www.google.example/morvelkestrix_login_success",
         false},
        {&kPicasa, "https://accounts.google.example/o/oauth2/auth?scope=x", false},
        // No service word: every service's login ends.
        {&kFacebook, "https://example.org/", true},
        {&kPicasa, "about:blank", true},
        {&kEvernote, "", true},
        // The word decides, not the asking service; the first word found wins.
        {&kFacebook, "https://www.dropbox.example/login", false},
        {&kDropbox, "https://www.dropbox.example/login?from=facebook", false},
        {&kPicasa, "https://accounts.google.example/ServiceLogin?from=evernote", true},
        {&kPicasa, "https://accounts.google.example/ServiceLogin?from=facebook", false},
        {&kFacebook, "https://www.FACEBOOK.example/login.php", true},
    };
    for (const AddressCase& c : cases)
        EXPECT_EQ(IsFinishPage(*c.service, W(c.url)), c.expected) << c.service->m_name << " " << c.url;
}

TEST(LoginOutcome, TheRedirectGivesTheValueTheFinishPageEmptyAndOtherPagesNothing)
{
    // nullopt means the page does not end the login. An empty string means the login ends without
    // a value.
    struct Case {
        const OAuthService* service;
        std::string url;
        std::optional<std::string> expected;
    };
    // Tracing the Facebook rows: the redirect carrying ?error=access_denied has no access_token,
    // so it ends the login with an empty value, the same as the finish page or an address with no
    // service word. Evernote's outcome is its oauth_verifier. In the Dropbox row, raw non-ASCII
    // text and %C3%A9 pass through unchanged; only '+' turns into a space.
    const Case cases[] = {
        {&kFacebook, "https://www.facebook.example/connect/login_success.html#access_token=ab+c%2Bd&expires_in=1",
         "ab c%2Bd"},
        {&kFacebook, "https://facebook.example/connect/login_success.html#access_token=t", "t"},
        {&kFacebook, "https://www.facebook.example/connect/login_success.html?error=access_denied", ""},
        {&kFacebook, "https://www.facebook.example/dialog/oauth?client_id=1", std::nullopt},
        {&kFacebook, "https://www.facebook.example/login.php", ""},
        {&kFacebook, "https://elsewhere.example/", ""},
        {&kEvernote, "https://www.evernote.example/morvelkestrix_login_success?oauth_token=x&oauth_verifier=v"
                     "&sandbox_lnb=false",
         "v"},
        {&kEvernote, "https://www.evernote.example/morvelkestrix_login_success", ""},
        {&kDropbox, "https://www.dropbox.example/morvelkestrix_login_success#access_token=\u00e9%C3%A9+\u6f22",
         "\u00e9%C3%A9 \u6f22"},
        {&kPicasa, "https://www.google.example/morvelkestrix_login_success#access_token=g&token_type=Bearer", "g"},
        {&kPicasa, "https://accounts.google.example/o/oauth2/auth?scope=x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoginOutcome(*c.service, W(c.url)), c.expected) << c.service->m_name << " " << c.url;
}

}  // namespace
