/*
 * PageMessage packs typed test arguments into a process message. WaitingChooser parks the
 * dispatcher's folder choice until the test answers. CommandsTest wires both into a
 * CommandEnvironment. The delegate is only built on first use, so Script and RegisterVersion must
 * come before the first Send, and Lines and ReplyNames read back what reached the backend and the
 * browser.
 */
#pragma once
// A dispatcher with a scripted backend, a recording browser and a test's folder
// chooser; the test plays the renderer's echoes of the clean-up requests back.

#include "CommandDelegate.h"
#include "RecordingBrowser.h"
#include "Resources.h"
#include "ScriptedPipe.h"
#include "TempFolder.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <variant>

using namespace winkestrix;

using PageArgument = std::variant<std::string, const char*, int, bool, double>;

// Argument i is stored at index i. A literal matches the const char* alternative and is stored as
// a string, and only a double falls through to the last branch.
inline CefRefPtr<CefProcessMessage> PageMessage(const std::string& name, const std::vector<PageArgument>& args)
{
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
    CefRefPtr<CefListValue> list = message->GetArgumentList();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (auto text = std::get_if<std::string>(&args[i]))
            list->SetString(i, *text);
        else if (auto literal = std::get_if<const char*>(&args[i]))
            list->SetString(i, *literal);
        else if (auto number = std::get_if<int>(&args[i]))
            list->SetInt(i, *number);
        else if (auto flag = std::get_if<bool>(&args[i]))
            list->SetBool(i, *flag);
        else
            list->SetDouble(i, std::get<double>(args[i]));
    }
    return message;
}

// A folder chooser that waits until the test answers or the shutdown cancels it.
class WaitingChooser {
public:
    // Each call raises the count that WaitAsked watches, then blocks until an answer is set.
    bool Choose(std::wstring& folder)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_asked;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_answered; });
        // After AnswerAll, m_keepAnswering stays true, so every later call returns at once with
        // the same answer.
        m_answered = m_keepAnswering;
        // With a cancelled answer, this returns false and leaves folder untouched.
        if (!m_answer)
            return false;
        folder = *m_answer;
        return true;
    }
    // Answers every choice from now on (nullopt: cancelled).
    void AnswerAll(std::optional<std::wstring> answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answer = std::move(answer);
        m_answered = m_keepAnswering = true;
        m_changed.notify_all();
    }
    // Returns false if fewer than count choices were asked within 30 seconds.
    bool WaitAsked(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_asked >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_asked = 0;
    bool m_answered = false;
    bool m_keepAnswering = false;
    std::optional<std::wstring> m_answer;
};

class CommandsTest : public ::testing::Test {
protected:
    CommandsTest()
    {
        // The lambdas read m_pipe and m_chooser when they are called, so a later Script call still
        // reaches the delegate.
        m_environment.channel = [this] { return m_pipe; };
        m_environment.programFile = m_folder.Path("program/winkestrix");
        m_environment.chooseFolder = [this](std::wstring& folder) { return m_chooser.Choose(folder); };
        // A cancel answers every waiting and future choice as cancelled, which releases a job
        // blocked in Choose.
        m_environment.cancelFolderChoice = [this] { m_chooser.AnswerAll(std::nullopt); };
        // Only the service named "Facebook" has a token; any other service gets an empty text.
        m_environment.serviceToken = [](const std::string& service) { return service == "Facebook" ? "fb-token" : ""; };
        m_environment.audio = &m_audio;
        m_environment.upload.http.connectTimeoutSeconds = 5;
        m_environment.upload.http.stallSeconds = 5;
    }
    ~CommandsTest() override
    {
        // The delegate is released first, and then the registered resources are reset, so the next
        // test does not see this test's version.
        m_delegate = nullptr;
        win32::ResetResources();
    }

    void Script(std::deque<ScriptedPipe::Step> steps) { m_pipe = std::make_shared<ScriptedPipe>(std::move(steps)); }
    void RegisterVersion(win32::WORD a, win32::WORD b, win32::WORD c, win32::WORD d)
    {
        win32::VS_FIXEDFILEINFO info;
        info.dwFileVersionMS = static_cast<win32::DWORD>(a) << 16 | b;
        info.dwFileVersionLS = static_cast<win32::DWORD>(c) << 16 | d;
        win32::RegisterVersionResource(info);
    }

    // Built on first use from m_environment, so setting m_delegate to nullptr forces a fresh
    // dispatcher with empty state.
    CommandDelegate& Delegate()
    {
        if (!m_delegate)
            m_delegate = new CommandDelegate(m_environment);
        return *m_delegate;
    }
    bool Send(const std::string& name, const std::vector<PageArgument>& args = {})
    {
        // Returns the dispatcher's own result, which shows whether the message was taken as
        // handled.
        return Delegate().OnProcessMessageReceived(m_browser, PID_BROWSER, PageMessage(name, args));
    }
    // Plays the renderer's echoes back until every job is freed.
    bool SettleJobs()
    {
        // A job is freed only when the renderer's echo of its clean-up request comes back. This
        // loop keeps replaying the recorded requests until no job is left, giving up after 60
        // seconds.
        return WaitUntil(
            [&] {
                m_browser->EchoCleanups([&](CefRefPtr<CefProcessMessage> echo) {
                    Delegate().OnProcessMessageReceived(m_browser, PID_BROWSER, echo);
                });
                return Delegate().JobCount() == 0;
            },
            std::chrono::seconds(60));
    }
    // Returns an empty vector when no script was set.
    std::vector<std::string> Lines() const { return m_pipe ? m_pipe->lines : std::vector<std::string>(); }
    // Clean-up requests are left out, so only command replies are listed.
    std::vector<std::string> ReplyNames() const
    {
        std::vector<std::string> names;
        for (const SentMessage& message : m_browser->Sent())
            if (message.name != "reflect_threadclean")
                names.push_back(message.name);
        return names;
    }

    CTempFolder m_folder{"commands"};
    std::shared_ptr<ScriptedPipe> m_pipe;
    AudioSyncData m_audio;
    WaitingChooser m_chooser;
    CommandEnvironment m_environment;
    CefRefPtr<RecordingBrowser> m_browser = new RecordingBrowser;
    CefRefPtr<CommandDelegate> m_delegate;
};
