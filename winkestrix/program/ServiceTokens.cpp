#include "ServiceTokens.h"

#include "SecretRedaction.h"

#include <mutex>

namespace winkestrix {
namespace {

std::mutex g_mutex;

std::map<std::string, std::string>& Tokens()
{
    static std::map<std::string, std::string> tokens = {
        {"Facebook", ""}, {"Picasa", ""}, {"Dropbox", ""}, {"Evernote", ""}};
    return tokens;
}

}  // namespace

std::map<std::string, std::string> ServiceTokens()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return Tokens();
}

std::string ServiceToken(const std::string& service)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = Tokens().find(service);
    return found == Tokens().end() ? std::string() : found->second;
}

void SetServiceToken(const std::string& service, const std::string& token)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Tokens()[service] = token;
}

std::string WithoutServiceTokens(std::string text)
{
    // A shorter value cannot be told from an ordinary word: masking it everywhere would
    // garble the text. Such a value is still masked where it follows its key.
    constexpr std::size_t kShortestKnownToken = 8;
    std::vector<std::string> tokens;
    for (const auto& [service, token] : ServiceTokens())
        if (token.size() >= kShortestKnownToken)
            tokens.push_back(token);
    return facebook::RedactSecrets(std::move(text), tokens);
}

}  // namespace winkestrix
