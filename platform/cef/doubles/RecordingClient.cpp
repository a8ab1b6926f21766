/*
 * Records under one mutex the browsers made, the loads ended, the close and the received messages,
 * and after each change wakes waiting test threads through one condition variable. The Wait
 * methods return false or null when their timeout passes first.
 */
#include "RecordingClient.h"

#include "MessageQueue.h"

namespace cef::doubles {

void RecordingClient::OnAfterCreated(CefRefPtr<CefBrowser> browser)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_browsers.push_back(browser);
    m_changed.notify_all();
}

void RecordingClient::OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_loadsFinished;
    m_changed.notify_all();
}

void RecordingClient::OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, cef_errorcode_t, const CefString&,
                                  const CefString&)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A failed load counts as finished too, so WaitForBrowser also returns after a load that
    // failed.
    ++m_loadsFinished;
    m_changed.notify_all();
}

void RecordingClient::OnBeforeClose(CefRefPtr<CefBrowser>)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_browsers.clear();  // as a handler lets go of a closed browser
    m_changed.notify_all();
}

bool RecordingClient::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId,
                                               CefRefPtr<CefProcessMessage> message)
{
    // The record is built and its arguments copied before the lock is taken, and the copy keeps
    // later changes to the message out of it.
    ReceivedMessage received;
    received.browserId = browser->GetIdentifier();
    received.name = message->GetName().ToString();
    received.arguments = message->GetArgumentList()->Copy();
    received.thread = win32::GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back(received);
    m_changed.notify_all();
    return m_handled;
}

CefRefPtr<CefBrowser> RecordingClient::WaitForBrowser(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Both a browser and a finished load are needed; the first browser created is returned.
    if (!m_changed.wait_for(lock, timeout, [&] { return !m_browsers.empty() && m_loadsFinished > 0; }))
        return nullptr;
    return m_browsers.front();
}

bool RecordingClient::WaitForMessages(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_messages.size() >= count; });
}

bool RecordingClient::WaitForClose(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_closed; });
}

std::vector<ReceivedMessage> RecordingClient::Messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, taken under the lock.
    return m_messages;
}

}  // namespace cef::doubles
