#pragma once
// One HTTP request run on a thread of its own, its events delivered on the main loop
// in order: body bytes sent, the response, its data, then finished or failed.

#include "HttpExchange.h"
#include "MainLoopPort.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace facebook {

class IHttpTransferListener {
public:
    virtual ~IHttpTransferListener() = default;
    virtual void TransferSentBodyData(uint64_t written, uint64_t expected) = 0;
    virtual void TransferReceivedResponse(long status) = 0;
    virtual void TransferReceivedData(const std::string& data) = 0;
    virtual void TransferFinished() = 0;
    virtual void TransferFailed(const std::string& error) = 0;
};

class CHttpTransfer {
public:
    // Starts at once. The listener is called only on the main loop, and never after
    // Cancel or the destructor has returned there.
    CHttpTransfer(HttpRequest request, const HttpSettings& settings, IHttpTransferListener& listener,
                  IMainLoopPort& mainLoop);
    // Cancels, and waits for the thread, which ends within moments of a cancel.
    ~CHttpTransfer();
    CHttpTransfer(const CHttpTransfer&) = delete;
    CHttpTransfer& operator=(const CHttpTransfer&) = delete;

    // On the main thread.
    void Cancel();

private:
    struct Shared;
    void Run(HttpRequest request, HttpSettings settings);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

}  // namespace facebook
