// What the Facebook code reads from outside: the addresses the login window reaches
// and a pasted address, which the token is taken from (macOS program and upload
// utility); the profile the server answers, which the user's name is taken from; and
// any of these as it goes to the log with the secrets hidden.
// A token the caller already holds comes first, up to the first line break.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FacebookEndpoints.h"
#include "FuzzInputFile.h"
#include "Helper.h"
#include "LoginRedirect.h"
#include "SecretRedaction.h"
#include "WebAddress.h"

using namespace facebook;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string success = FacebookEndpoints().LoginSuccessAddress();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineBreak = input.find('\n');
    const std::string held = lineBreak == std::string::npos ? "" : input.substr(0, lineBreak);
    const std::string text = lineBreak == std::string::npos ? input : input.substr(lineBreak + 1);

    const std::optional<std::string> token = ExtractAccessToken(text);
    if (token) {
        FUZZ_CHECK(!token->empty() && token->find('&') == std::string::npos);
        FUZZ_CHECK(text.find("#access_token=" + *token) != std::string::npos);
    }
    // Only the success address hands a token in.
    const std::optional<std::string> redirected = TokenFromLoginRedirect(text, success);
    if (redirected) {
        FUZZ_CHECK(redirected == token);
        const std::optional<WebAddress> got = ParseWebAddress(text);
        FUZZ_CHECK(got && SameResource(*got, *ParseWebAddress(success)));
    }
    if (const std::optional<WebAddress> address = ParseWebAddress(text)) {
        FUZZ_CHECK(address->port >= 0 && !address->path.empty() && address->path[0] == '/');
        for (char c : address->scheme + address->host)
            FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
        FUZZ_CHECK(SameResource(*address, *address));
    }

    // The profile's name: the text between the quotes after the first "name" key.
    if (const std::optional<std::string> name = Helper::getJsonName(text)) {
        FUZZ_CHECK(name->find('"') == std::string::npos);
        FUZZ_CHECK(text.find('"' + *name + '"') != std::string::npos);
    }

    // What is logged never holds a secret the caller holds, nor the token of the address.
    const std::string logged = RedactSecrets(text, {held});
    if (!held.empty() && held.find('*') == std::string::npos)
        FUZZ_CHECK(logged.find(held) == std::string::npos);
    // (A token as servers issue them: letters, digits and a few marks.)
    const auto issued = [](const std::string& value) {
        return std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.'; });
    };
    if (token && issued(*token))
        FUZZ_CHECK(logged.find("access_token=" + *token) == std::string::npos);
    return 0;
}
