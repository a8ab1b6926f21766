/*
 * Holds each service's last token in one map guarded by a mutex. Every call takes the lock, and
 * ServiceTokens returns a copy so callers read it unlocked.
 */
#include "OAuthService.h"

#include <mutex>

namespace winkestrix {
namespace {

std::mutex g_mutex;

std::map<std::string, std::string>& Tokens()
{
    // Seeded so the four names show before any login; SetServiceToken with any other name adds a
    // key.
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

}  // namespace winkestrix
