#pragma once
// Reads the update feed from its address.

#include <string>

namespace cocoa {

class FeedFetcher {
public:
    virtual ~FeedFetcher() = default;
    // The body of a successful (2xx) answer; false with a reason otherwise. Any thread.
    virtual bool Fetch(const std::string& url, std::string& body, std::string& error) = 0;
};

// libcurl: http and https only (redirects too, at most five), certificates verified,
// bounded in time and size, so that a bad server never hangs the caller.
class CurlFeedFetcher final : public FeedFetcher {
public:
    static constexpr long kConnectTimeoutSeconds = 15;
    static constexpr long kTimeoutSeconds = 60;
    static constexpr size_t kMaxBytes = 1 << 20;

    bool Fetch(const std::string& url, std::string& body, std::string& error) override;
};

}  // namespace cocoa
