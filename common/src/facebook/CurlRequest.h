#pragma once
// One libcurl handle set up for a request: TLS verified, web protocols only, no
// redirects followed, no "Expect: 100-continue", time-outs for silent servers.

#include "HttpExchange.h"

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <string>

namespace facebook {

class CCurlRequest {
public:
    // Called from inside the transfer with the bytes sent so far and the body size;
    // returning false aborts it.
    using SendProgress = std::function<bool(curl_off_t sent, curl_off_t total)>;

    CCurlRequest(const HttpRequest& request, const HttpSettings& settings, SendProgress progress = {});
    ~CCurlRequest();
    CCurlRequest(const CCurlRequest&) = delete;
    CCurlRequest& operator=(const CCurlRequest&) = delete;

    CURL* Handle() const { return m_easy; }
    // The result once the transfer has ended with `code`.
    HttpResult Result(CURLcode code) const;

private:
    static size_t Receive(char* data, size_t size, size_t count, void* self);
    static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent);

    HttpRequest m_request;  // libcurl reads the body and url from here
    size_t m_maxResponse;
    SendProgress m_progress;
    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
    std::string m_response;
    char m_errorText[CURL_ERROR_SIZE] = {};
};

}  // namespace facebook
