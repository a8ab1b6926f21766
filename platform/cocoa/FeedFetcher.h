#pragma once
// Reads the update feed from its address.

#include <atomic>
#include <string>

namespace cocoa {

class FeedFetcher {
public:
    virtual ~FeedFetcher() = default;
    // The body of a successful (2xx) answer; false with a reason otherwise. Any thread.
    virtual bool Fetch(const std::string& url, std::string& body, std::string& error) = 0;
    // Ends the fetches under way at once, and every later one: they fail with
    // kCanceled. Any thread.
    virtual void Cancel() = 0;

    static constexpr const char* kCanceled = "canceled";
};

// libcurl: http and https only (redirects too, at most five), certificates verified,
// bounded in time and size, so that a bad server never hangs the caller.
class CurlFeedFetcher final : public FeedFetcher {
public:
    static constexpr long kConnectTimeoutSeconds = 15;
    static constexpr long kTimeoutSeconds = 60;
    static constexpr size_t kMaxBytes = 1 << 20;

    bool Fetch(const std::string& url, std::string& body, std::string& error) override;
    void Cancel() override { m_canceled = true; }

private:
    std::atomic<bool> m_canceled{false};
};

}  // namespace cocoa
