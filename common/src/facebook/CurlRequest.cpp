/*
 * Wraps one libcurl easy handle for each request. The constructor sets address, TLS checks,
 * time-outs, headers and body, and registers static callbacks that find the request object through
 * their data pointer. Receive caps the answer's size, Progress lets an abandon flag or the caller
 * stop the transfer, and ReadChunk, once SendBodyInChunks is called, feeds the body piece by
 * piece. Result turns the libcurl code and the gathered state into an HttpResult, and HttpFetch
 * runs a whole fetch, turning anything thrown into a failed result.
 */
#include "CurlRequest.h"

#include "SecretRedaction.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace facebook {
namespace {

void InitialiseCurlOnce()
{
    // curl_global_init is not thread-safe; the first request of the process runs it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CCurlRequest::CCurlRequest(HttpRequest request, const HttpSettings& settings, SendProgress progress)
    : m_request(std::move(request)),
      m_maxResponse(settings.maxResponseBytes),
      m_progress(std::move(progress)),
      m_abandon(settings.abandon)
{
    InitialiseCurlOnce();
    m_easy = curl_easy_init();
    if (m_easy == nullptr)
        throw std::runtime_error("cannot create an HTTP request");
    // On failure libcurl writes a detailed message into this buffer; Result prefers it to the
    // generic text of the code.
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorText);
    curl_easy_setopt(m_easy, CURLOPT_URL, m_request.url.c_str());
    // Only http and https addresses are accepted; any other scheme fails the transfer.
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which matters when requests run on
    // several threads.
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty())
        curl_easy_setopt(m_easy, CURLOPT_CAINFO, settings.caFile.c_str());
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
    // With a limit of one byte a second, a transfer that moves almost nothing for stallSeconds is
    // ended.
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, settings.stallSeconds);
    if (!m_request.userAgent.empty())
        curl_easy_setopt(m_easy, CURLOPT_USERAGENT, m_request.userAgent.c_str());

    for (const std::string& header : m_request.headers)
        m_headers = curl_slist_append(m_headers, header.c_str());
    // An empty "Expect:" keeps libcurl from waiting for a "100 Continue".
    m_headers = curl_slist_append(m_headers, "Expect:");
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);

    // Any method other than "POST" is sent as a GET.
    if (m_request.method == "POST") {
        curl_easy_setopt(m_easy, CURLOPT_POST, 1L);
        // libcurl does not copy the post fields, so the body in m_request must stay untouched
        // until the transfer ends.
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, m_request.body.data());
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.body.size()));
    } else {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CCurlRequest::Receive);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &CCurlRequest::Progress);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
    // libcurl calls the transfer-info function only while NOPROGRESS is 0.
    curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
}

CCurlRequest::~CCurlRequest()
{
    // The handle is cleaned up first, since it still refers to the header list.
    curl_easy_cleanup(m_easy);
    curl_slist_free_all(m_headers);
}

size_t CCurlRequest::Receive(char* data, size_t size, size_t count, void* self)
{
    CCurlRequest& request = *static_cast<CCurlRequest*>(self);
    // With a limit of 100 bytes and 90 already kept, a piece of 20 exceeds the 10 left, so it is
    // refused; the min keeps the subtraction from wrapping.
    const size_t bytes = size * count;
    // Taking fewer bytes than given ends the transfer: an answer that never ends
    // would otherwise hold the request for ever.
    if (bytes > request.m_maxResponse - std::min(request.m_maxResponse, request.m_response.size())) {
        request.m_tooLarge = true;
        return 0;
    }
    request.m_response.append(data, bytes);
    return bytes;
}

void CCurlRequest::SendBodyInChunks(size_t chunkSize, ChunkSent chunkSent)
{
    // A chunk size of 0 becomes 1, so that ReadChunk never divides by zero.
    m_chunkSize = std::max<size_t>(chunkSize, 1);
    m_chunkSent = std::move(chunkSent);
    m_handedOver = 0;
    // Without post fields libcurl reads the body, of the size already set, from here.
    curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(m_easy, CURLOPT_READFUNCTION, &CCurlRequest::ReadChunk);
    curl_easy_setopt(m_easy, CURLOPT_READDATA, this);
}

size_t CCurlRequest::ReadChunk(char* buffer, size_t size, size_t count, void* self)
{
    CCurlRequest& request = *static_cast<CCurlRequest*>(self);
    const std::string& body = request.m_request.body;
    // Ends the current chunk: with chunks of 1000, a body of 2500 and 1200 handed over, chunkEnd
    // is 2000, so at most 800 bytes go out now; the last chunk ends at 2500.
    const size_t chunkEnd = std::min(body.size(), (request.m_handedOver / request.m_chunkSize + 1) * request.m_chunkSize);
    const size_t length = std::min(size * count, chunkEnd - request.m_handedOver);
    std::copy_n(body.data() + request.m_handedOver, length, buffer);
    request.m_handedOver += length;
    // The length test keeps the report from firing again on the final call, which returns 0 to
    // tell libcurl the body has ended.
    if (length > 0 && request.m_handedOver == chunkEnd && request.m_chunkSent &&
        !request.m_chunkSent(request.m_handedOver))
        return CURL_READFUNC_ABORT;
    return length;
}

int CCurlRequest::Progress(void* self, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent)
{
    CCurlRequest& request = *static_cast<CCurlRequest*>(self);
    // A nonzero return makes libcurl abort the transfer.
    if (request.m_abandon != nullptr && request.m_abandon->load())
        return 1;
    if (request.m_progress && !request.m_progress(sent, total))
        return 1;
    return 0;
}

HttpResult CCurlRequest::Result(CURLcode code) const
{
    HttpResult result;
    // Checked before the code, because refusing bytes in Receive surfaces only as a write error.
    if (m_tooLarge) {
        result.error = "the answer to " + RedactSecrets(m_request.url) + " is larger than " +
                       std::to_string(m_maxResponse) + " bytes";
        return result;
    }
    if (code != CURLE_OK) {
        result.error = m_errorText[0] != '\0' ? m_errorText : curl_easy_strerror(code);
        return result;
    }
    result.completed = true;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &result.status);
    result.body = m_response;
    return result;
}

bool ApplyHttpSetting(HttpSettings& settings, const std::string& name, const std::string& value)
{
    if (name == "caFile") {
        settings.caFile = value;
        return true;
    }
    long HttpSettings::*const seconds = name == "connectTimeoutSeconds" ? &HttpSettings::connectTimeoutSeconds
                                        : name == "stallSeconds"        ? &HttpSettings::stallSeconds
                                                                        : nullptr;
    // An unknown name or an unreadable number is refused and leaves the settings as they were.
    const std::optional<long> number = settings::ReadSeconds(value);
    if (seconds == nullptr || !number)
        return false;
    settings.*seconds = *number;
    return true;
}

HttpResult HttpFetch(const HttpRequest& request, const HttpSettings& settings)
{
    try {
        CCurlRequest curl(request, settings);
        // Construction failures throw and come back through the catch as a failed result.
        return curl.Result(curl_easy_perform(curl.Handle()));
    } catch (const std::exception& e) {
        HttpResult failed;
        failed.error = e.what();
        return failed;
    }
}

}  // namespace facebook
