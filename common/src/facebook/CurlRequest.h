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

    CCurlRequest(HttpRequest request, const HttpSettings& settings, SendProgress progress = {});
    ~CCurlRequest();
    CCurlRequest(const CCurlRequest&) = delete;
    CCurlRequest& operator=(const CCurlRequest&) = delete;

    // Called after each whole chunk of the body has been handed to libcurl, with the
    // bytes handed over so far; returning false aborts the transfer.
    using ChunkSent = std::function<bool(size_t handedOver)>;

    // The body goes to libcurl in chunks of at most `chunkSize` bytes, each reported.
    void SendBodyInChunks(size_t chunkSize, ChunkSent chunkSent);

    CURL* Handle() const { return m_easy; }
    // The result once the transfer has ended with `code`; an answer larger than the
    // settings allow ends it, failed with an error naming the address.
    HttpResult Result(CURLcode code) const;

private:
    static size_t Receive(char* data, size_t size, size_t count, void* self);
    static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent);
    static size_t ReadChunk(char* buffer, size_t size, size_t count, void* self);

    HttpRequest m_request;  // libcurl reads the body and url from here
    size_t m_maxResponse;
    SendProgress m_progress;
    const std::atomic<bool>* m_abandon;
    size_t m_chunkSize = 0;
    ChunkSent m_chunkSent;
    size_t m_handedOver = 0;
    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
    std::string m_response;
    bool m_tooLarge = false;  // the answer went over m_maxResponse
    char m_errorText[CURL_ERROR_SIZE] = {};
};

}  // namespace facebook
