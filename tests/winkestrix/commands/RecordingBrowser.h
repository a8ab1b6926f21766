#pragma once
// A browser that keeps every message sent to its renderer, from any thread, and can
// play the renderer's echo of the clean-up requests back to a dispatcher.

#include "CefBrowser.h"
#include "CefProcessMessage.h"
#include "WaitUntil.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

struct SentMessage {
    std::string name;
    cef::CefRefPtr<cef::CefListValue> args;
};

class RecordingBrowser : public cef::CefBrowser {
public:
    cef::CefRefPtr<cef::CefBrowserHost> GetHost() override { return nullptr; }
    int GetIdentifier() override { return 7; }
    bool IsSame(cef::CefRefPtr<cef::CefBrowser> that) override { return that.get() == this; }
    bool IsPopup() override { return false; }
    cef::CefRefPtr<cef::CefFrame> GetMainFrame() override { return nullptr; }
    cef::CefRefPtr<cef::CefFrame> GetFrame(const cef::CefString&) override { return nullptr; }
    bool CanGoBack() override { return false; }
    void GoBack() override {}
    bool CanGoForward() override { return false; }
    void GoForward() override {}
    void Reload() override {}
    void StopLoad() override {}
    bool SendProcessMessage(cef::CefProcessId target, cef::CefRefPtr<cef::CefProcessMessage> message) override
    {
        if (target != cef::PID_RENDERER)
            return false;
        const std::string name = message->GetName().ToString();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_sent.push_back({name, message->GetArgumentList()->Copy()});
        m_released.wait(lock, [&] { return m_held != name; });
        return true;
    }

    // The sender of a message of that name waits, once the message is kept, until the
    // hold ends: a job stops there. (Not "Release": that would hide the count's own.)
    void Hold(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = name;
    }
    void EndHold()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held.clear();
        m_released.notify_all();
    }

    std::vector<SentMessage> Sent() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent;
    }
    // The messages of that name so far.
    std::vector<SentMessage> Sent(const std::string& name) const
    {
        std::vector<SentMessage> named;
        for (const SentMessage& message : Sent())
            if (message.name == name)
                named.push_back(message);
        return named;
    }
    bool WaitFor(const std::string& name, std::size_t count = 1,
                 std::chrono::milliseconds timeout = std::chrono::seconds(30)) const
    {
        return WaitUntil([&] { return Sent(name).size() >= count; }, timeout);
    }

    // Hands each clean-up request not yet echoed back as the renderer would ("threadclean"
    // with the same name) to deliver, on the calling thread.
    template <typename Deliver>
    void EchoCleanups(Deliver deliver)
    {
        const std::vector<SentMessage> sent = Sent();
        for (; m_echoed < sent.size(); ++m_echoed) {
            if (sent[m_echoed].name != "reflect_threadclean")
                continue;
            cef::CefRefPtr<cef::CefProcessMessage> echo = cef::CefProcessMessage::Create("threadclean");
            echo->GetArgumentList()->SetString(0, sent[m_echoed].args->GetString(0));
            deliver(echo);
        }
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::string m_held;
    std::vector<SentMessage> m_sent;
    std::size_t m_echoed = 0;
};
