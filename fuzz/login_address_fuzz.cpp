// Addresses the login window's browser starts to load, and the parameter names looked
// for in them: any text a web page can send the browser to.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInputFile.h"
#include "LoginAddresses.h"
#include "WideText.h"

using namespace winkestrix;

namespace {

// The value as it stands in the address: `name=` followed by `value` with each of its
// spaces written as a space or '+'.
bool StandsInAddress(const std::wstring& url, const std::wstring& name, const std::wstring& value)
{
    const std::wstring key = name + L"=";
    for (std::size_t at = url.find(key); at != std::wstring::npos; at = url.find(key, at + 1)) {
        const std::size_t valueAt = at + key.size();
        if (url.size() - valueAt < value.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < value.size() && same; ++i) {
            const wchar_t c = url[valueAt + i];
            same = value[i] == (c == L'+' ? L' ' : c);
        }
        if (same)
            return true;
    }
    return false;
}

}  // namespace

// The name comes first, up to the first line break; without one it is "access_token".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const OAuthService services[] = {MakeFacebookService(ServiceHostsFromSettings()),
                                            MakeDropboxService(ServiceHostsFromSettings()),
                                            MakePicasaService(ServiceHostsFromSettings()),
                                            MakeEvernoteService(ServiceHostsFromSettings())};
    const std::wstring text = win32::Utf8ToWide(std::string(reinterpret_cast<const char*>(data), size));
    const std::size_t lineBreak = text.find(L'\n');
    const std::wstring name = lineBreak == std::wstring::npos ? L"access_token" : text.substr(0, lineBreak);
    const std::wstring url = lineBreak == std::wstring::npos ? text : text.substr(lineBreak + 1);

    const std::wstring value = GetUrlParameter(url, name);
    FUZZ_CHECK(value.find_first_of(std::wstring(L"+&\0", 3)) == std::wstring::npos);
    FUZZ_CHECK(value.empty() || StandsInAddress(url, name, value));
    if (url.find_first_of(L"?#") == std::wstring::npos)
        FUZZ_CHECK(value.empty());

    const std::wstring shorter = WithoutWww(url);
    FUZZ_CHECK(shorter == url || (shorter.size() + 4 == url.size() && shorter.compare(8, std::wstring::npos, url, 12) == 0));

    const bool hasWord = url.find(L"facebook") != std::wstring::npos || url.find(L"dropbox") != std::wstring::npos ||
                         url.find(L"google") != std::wstring::npos || url.find(L"evernote") != std::wstring::npos;
    for (const OAuthService& service : services) {
        const bool finish = IsFinishPage(service, url);
        FUZZ_CHECK(hasWord || finish);
        const bool redirect = IsRedirectUrl(service, url);
        const std::optional<std::string> outcome = LoginOutcome(service, url);
        FUZZ_CHECK(outcome.has_value() == (redirect || finish));
        if (redirect)
            FUZZ_CHECK(*outcome == win32::WideToUtf8(GetUrlParameter(url, LoginValueParameter(service))));
    }
    return 0;
}
