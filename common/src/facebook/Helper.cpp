/*
 * Fetches the profile that belongs to an access token and pulls the name out of its JSON text by
 * searching for the key rather than parsing the whole text.
 */
#include "Helper.h"

#include "SecretRedaction.h"

#include <algorithm>
#include <cctype>

namespace facebook {
namespace {

// Far beyond any real token; one this long is pasted by mistake, and its address
// would not fit a request.
constexpr size_t kLongestToken = 64 * 1024;

}  // namespace

std::optional<std::string> Helper::getMeURL(const std::string& token, std::string* error,
                                            const FacebookEndpoints& endpoints, const HttpSettings& http,
                                            const LogSink& log)
{
    HttpRequest request;
    request.url = endpoints.ProfileAddress(token);
    HttpResult result;
    // A token over 64 KiB is refused before any request is made.
    if (token.size() <= kLongestToken)
        result = HttpFetch(request, http);
    std::string why;
    // The first problem found decides the message; an empty `why` means the profile body is
    // returned.
    if (token.size() > kLongestToken)
        why = "the access token is too long (" + std::to_string(token.size()) + " characters)";
    else if (!result.completed)
        why = result.error;
    else if (!result.Succeeded())
        why = "the server answered " + std::to_string(result.status);
    else if (result.body.empty())
        why = "the profile is empty";
    if (why.empty())
        return result.body;
    // The token is blanked out of the message before it reaches the log or `*error`.
    why = RedactSecrets(why, {token});
    if (log)
        log(why);
    if (error != nullptr)
        *error = why;
    return std::nullopt;
}

std::optional<std::string> Helper::getJsonName(const std::string& text)
{
    static const std::string kKey = "\"name\"";
    // Each text character is lowercased before the compare, so "Name" or "NAME" also match the
    // lowercase key.
    const auto match = std::search(text.begin(), text.end(), kKey.begin(), kKey.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
    if (match == text.end())
        return std::nullopt;
    // The value is the next quoted text after the key: for {"name": "Sam"} the quote after the
    // colon opens it and the one after Sam closes it, giving Sam.
    const size_t open = text.find('"', static_cast<size_t>(match - text.begin()) + kKey.size());
    if (open == std::string::npos)
        return std::nullopt;
    const size_t close = text.find('"', open + 1);
    if (close == std::string::npos)
        return std::nullopt;
    return text.substr(open + 1, close - open - 1);
}

}  // namespace facebook
