/*
 * Fetches a feed over libcurl with a bounded body and a cancel flag that curl checks through its
 * progress callback. Append collects the body and stops the transfer past kMaxBytes.
 * StopWhenCanceled aborts the transfer once Cancel has set the flag.
 */
#include "FeedFetcher.h"

#include <curl/curl.h>

#include <mutex>

namespace cocoa {
namespace {

struct Received {
    std::string body;
    bool tooLarge = false;
};

// Called often while a transfer runs, also while it waits on a silent server.
int StopWhenCanceled(void* canceled, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero return makes libcurl abort the transfer.
    return static_cast<const std::atomic<bool>*>(canceled)->load() ? 1 : 0;
}

size_t Append(char* data, size_t size, size_t count, void* user)
{
    auto* received = static_cast<Received*>(user);
    const size_t bytes = size * count;
    // Returning fewer bytes than given makes libcurl end the transfer with a write error; tooLarge
    // lets Fetch report the size instead of that error.
    if (received->body.size() + bytes > CurlFeedFetcher::kMaxBytes) {
        received->tooLarge = true;
        return 0;
    }
    received->body.append(data, bytes);
    return bytes;
}

}  // namespace

bool CurlFeedFetcher::Fetch(const std::string& url, std::string& body, std::string& error)
{
    static std::once_flag initialised;
    // call_once makes the global setup run a single time, even when the first fetches start on
    // several threads together.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    if (m_canceled) {
        error = kCanceled;
        return false;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        error = "cannot start a transfer";
        return false;
    }
    Received received;
    char message[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    // NOSIGNAL keeps libcurl from using signals for its timeouts while fetches run on other
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StopWhenCanceled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_canceled);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    // Checked before the result code, so a canceled transfer reports kCanceled rather than curl's
    // abort message.
    if (m_canceled) {
        error = kCanceled;
        return false;
    }
    if (received.tooLarge) {
        error = "the answer to " + url + " is larger than " + std::to_string(kMaxBytes) + " bytes";
        return false;
    }
    if (code != CURLE_OK) {
        // The error buffer's text is used when libcurl filled it; otherwise the code's general
        // text is used.
        error = message[0] != '\0' ? message : curl_easy_strerror(code);
        return false;
    }
    body = std::move(received.body);
    return true;
}

}  // namespace cocoa
