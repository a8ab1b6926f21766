#pragma once
// A browser side that records: the browsers made with it and every process message the
// renderer sends it, with the thread it arrived on. It answers each message with a
// fixed result.

#include "CefClient.h"
#include "CefValues.h"
#include "Win32Types.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace cef::doubles {

struct ReceivedMessage {
    int browserId = 0;
    std::string name;
    CefRefPtr<CefListValue> arguments;
    win32::DWORD thread = 0;
};

class RecordingClient : public CefClient, public CefLifeSpanHandler, public CefLoadHandler {
public:
    explicit RecordingClient(bool handled = true) : m_handled(handled) {}

    CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
    CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
    void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
    void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) override;
    void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, cef_errorcode_t errorCode,
                     const CefString& errorText, const CefString& failedUrl) override;
    void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
    bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId sourceProcess,
                                  CefRefPtr<CefProcessMessage> message) override;

    // The first browser made with this client, once its first page has loaded or failed
    // (null after the timeout): page calls in it find that page.
    CefRefPtr<CefBrowser> WaitForBrowser(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // True once at least count messages have arrived.
    bool WaitForMessages(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool WaitForClose(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::vector<ReceivedMessage> Messages() const;

private:
    const bool m_handled;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<CefRefPtr<CefBrowser>> m_browsers;
    std::vector<ReceivedMessage> m_messages;
    int m_loadsFinished = 0;
    bool m_closed = false;
};

}  // namespace cef::doubles
