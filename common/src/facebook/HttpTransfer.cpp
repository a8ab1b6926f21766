/*
 * Runs one HTTP request on a worker thread through a libcurl multi handle and posts its outcome to
 * the main loop as listener events. The object and its thread share the Shared block: a cancel
 * flag read on both threads, and the multi handle, published under a mutex so Cancel can wake the
 * waiting poll. Every event closure holds the Shared block and checks the flag when it runs, so a
 * cancel also stops events already queued.
 */
#include "HttpTransfer.h"

#include "CurlRequest.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace facebook {

// Outlives the transfer object: closures still queued on the main loop hold it.
struct CHttpTransfer::Shared {
    IHttpTransferListener* listener;
    IMainLoopPort* mainLoop;
    // Set on the main thread, read by the worker loop, the progress callback and every queued
    // closure.
    std::atomic<bool> canceled{false};
    std::mutex multiLock;
    CURLM* multi = nullptr;  // while the thread may wait in it

    // Hands `event` to the main loop, where it reaches the listener unless canceled.
    template <typename Event>
    void Deliver(const std::shared_ptr<Shared>& self, Event event)
    {
        // The closure owns a reference to the Shared block, so it stays valid even if the transfer
        // object is gone before the main loop runs it.
        mainLoop->Post([self, event] {
            if (!self->canceled.load())
                event(*self->listener);
        });
    }
};

CHttpTransfer::CHttpTransfer(HttpRequest request, const HttpSettings& settings, IHttpTransferListener& listener,
                             IMainLoopPort& mainLoop)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->listener = &listener;
    m_shared->mainLoop = &mainLoop;
    try {
        // The thread gets its own copy of the settings, and the request is moved into it.
        m_thread = std::thread(&CHttpTransfer::Run, this, std::move(request), settings);
    } catch (const std::system_error& failed) {
        // Told as every failure is, through the main loop, never from within here.
        m_shared->Deliver(m_shared, [error = "no thread could be started for the transfer: " +
                                             failed.code().message()](IHttpTransferListener& l) {
            l.TransferFailed(error);
        });
    }
}

CHttpTransfer::~CHttpTransfer()
{
    // Cancel comes first, so the worker leaves its loop at the next check instead of running the
    // transfer to its end before the join returns.
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void CHttpTransfer::Cancel()
{
    // The flag is stored before the wake-up, so the woken loop sees it at its next check.
    m_shared->canceled.store(true);
    std::lock_guard<std::mutex> lock(m_shared->multiLock);
    // The handle is cleared under this same lock before curl_multi_cleanup, so a wake-up never
    // reaches a handle already freed.
    if (m_shared->multi != nullptr)
        curl_multi_wakeup(m_shared->multi);
}

void CHttpTransfer::Run(HttpRequest request, HttpSettings settings)
{
    const std::shared_ptr<Shared> shared = m_shared;
    curl_off_t reported = -1;
    // Called on this thread by libcurl; a report only when the count moved.
    auto progress = [&](curl_off_t sent, curl_off_t total) {
        if (shared->canceled.load())
            return false;
        // Nothing is reported until the total is known, and a repeated count is dropped. Three
        // calls with sent 0 and total 500 give one report.
        if (total > 0 && sent != reported) {
            reported = sent;
            const uint64_t written = static_cast<uint64_t>(sent), expected = static_cast<uint64_t>(total);
            shared->Deliver(shared, [written, expected](IHttpTransferListener& l) {
                l.TransferSentBodyData(written, expected);
            });
        }
        return true;
    };

    HttpResult result;
    try {
        CCurlRequest curl(request, settings, progress);
        CURLM* multi = curl_multi_init();
        if (multi == nullptr)
            throw std::runtime_error("cannot start an HTTP transfer");
        {
            std::lock_guard<std::mutex> lock(shared->multiLock);
            shared->multi = multi;
        }
        curl_multi_add_handle(multi, curl.Handle());
        // The loop can end through a cancel without any done message, and then this code is what
        // the result is built from.
        CURLcode code = CURLE_ABORTED_BY_CALLBACK;
        int running = 1;
        while (!shared->canceled.load()) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
            int queued = 0;
            // Only one easy handle is in the multi handle, so the first done message belongs to
            // this transfer.
            if (CURLMsg* message = curl_multi_info_read(multi, &queued); message && message->msg == CURLMSG_DONE) {
                code = message->data.result;
                break;
            }
            // Waits at most 1000 ms, so the cancel flag is checked at least once a second even
            // without a wake-up.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        {
            std::lock_guard<std::mutex> lock(shared->multiLock);
            shared->multi = nullptr;
        }
        curl_multi_remove_handle(multi, curl.Handle());
        curl_multi_cleanup(multi);
        result = curl.Result(code);
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    // After a cancel nothing is posted, whatever the result was.
    if (shared->canceled.load())
        return;

    if (!result.completed) {
        shared->Deliver(shared, [error = result.error](IHttpTransferListener& l) { l.TransferFailed(error); });
        return;
    }
    // Each event on its own, so a cancel from inside one keeps the later ones away.
    shared->Deliver(shared, [status = result.status](IHttpTransferListener& l) { l.TransferReceivedResponse(status); });
    // An empty body gives no data event, so TransferFinished follows the response directly.
    if (!result.body.empty())
        shared->Deliver(shared, [body = result.body](IHttpTransferListener& l) { l.TransferReceivedData(body); });
    shared->Deliver(shared, [](IHttpTransferListener& l) { l.TransferFinished(); });
}

}  // namespace facebook
