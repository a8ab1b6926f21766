#include "LoginAddresses.h"

#include "WideText.h"

#include <algorithm>

namespace winkestrix {
namespace {

bool BeginsWith(const std::wstring& text, const std::wstring& prefix)
{
    // A text shorter than the prefix compares unequal, because compare clamps to the text's
    // length.
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

enum class FinishRule { SameAddress, SignInPage };

struct ServiceWord {
    const wchar_t* word;
    FinishRule rule;
};

// In the order they are tried: the first word the address holds decides.
constexpr ServiceWord kServiceWords[] = {
    {L"facebook", FinishRule::SameAddress},
    {L"dropbox", FinishRule::SameAddress},
    {L"google", FinishRule::SignInPage},
    {L"evernote", FinishRule::SameAddress},
};

}  // namespace

std::wstring GetUrlParameter(const std::wstring& url, const std::wstring& name)
{
    const size_t start = url.find_first_of(L"?#");
    if (start == std::wstring::npos)
        return std::wstring();
    size_t at = start + 1;
    for (;;) {
        const size_t equals = url.find(L'=', at);
        if (equals == std::wstring::npos)
            return std::wstring();
        const size_t ampersand = url.find(L'&', equals + 1);
        const size_t valueEnd = ampersand == std::wstring::npos ? url.size() : ampersand;
        // Equal only when the whole key between at and '=' matches name, so "token" does not match
        // "access_token".
        if (url.compare(at, equals - at, name) == 0) {
            std::wstring value = url.substr(equals + 1, valueEnd - equals - 1);
            PlusToSpace(value);
            // An embedded NUL ends the value.
            return value.substr(0, value.find(L'\0'));
        }
        if (ampersand == std::wstring::npos)
            return std::wstring();
        at = ampersand + 1;
    }
}

void PlusToSpace(std::wstring& text) { std::replace(text.begin(), text.end(), L'+', L' '); }

std::wstring WithoutWww(const std::wstring& url)
{
    if (url.size() >= 13 && url.compare(8, 4, L"www.") == 0)
        return L"https://" + url.substr(12);
    return url;
}

bool IsRedirectUrl(const OAuthService& service, const std::wstring& url)
{
    return BeginsWith(url, service.m_redirectUri) || BeginsWith(url, WithoutWww(service.m_redirectUri));
}

bool IsFinishPage(const OAuthService& service, const std::wstring& url)
{
    for (const ServiceWord& serviceWord : kServiceWords) {
        if (!Contains(url, serviceWord.word))
            continue;
        // For these services only an exact match with the finish page counts.
        if (serviceWord.rule == FinishRule::SameAddress)
            return url == service.m_finishPage;
        // Google's sign-in page also shows while the login request is still under way.
        return BeginsWith(url, service.m_finishPage) && !Contains(url, service.m_redirectUri) &&
               !Contains(url, L"oauth2");
    }
    return true;
}

std::wstring LoginValueParameter(const OAuthService& service)
{
    return service.m_name == "Evernote" ? L"oauth_verifier" : L"access_token";
}

std::optional<std::string> LoginOutcome(const OAuthService& service, const std::wstring& url)
{
    // Checked first, so a redirect yields its value even if it would also pass as a finish page; a
    // missing parameter gives an empty string.
    if (IsRedirectUrl(service, url))
        return win32::WideToUtf8(GetUrlParameter(url, LoginValueParameter(service)));
    if (IsFinishPage(service, url))
        return std::string();
    return std::nullopt;
}

}  // namespace winkestrix
