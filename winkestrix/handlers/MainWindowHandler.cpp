/*
 * Runs the client of the main browser. When its own browser is created, it opens a backend pipe in
 * the program folder and publishes it. When that browser closes, it takes the pipe back and closes
 * it. Each call to the delegates copies the set under the lock and runs outside it, so a delegate
 * may take time or call back in. Share replies travel to the renderer as process messages.
 */
#include "MainWindowHandler.h"

#include "HandlerPages.h"
#include "OAuthService.h"
#include "ProgramSettings.h"
#include "ProgramState.h"

#include <algorithm>
#include <cctype>

namespace winkestrix {

MainWindowHandler::MainWindowHandler() : BrowserWindowHandler(ProgramStartAddress())
{
    AddCommandDelegate(m_messageDelegates);
}

void MainWindowHandler::OwnBrowserCreated()
{
    // The interpreter is set only when its setting is not empty; otherwise set_interpreter is
    // never called.
    auto channel = std::make_shared<WinProcessPipe>(ProgramFolder());
    const std::string interpreter = SettingValue(kBackendInterpreterSetting);
    if (!interpreter.empty())
        channel->set_interpreter(interpreter);
    channel->set_unanswered_output_log([](const std::string& line) { LogLine(line); });
    channel->open();  // a failure shows later, in the error texts of the commands
    m_backend = channel;
    g_backend.store(channel);
}

void MainWindowHandler::OwnBrowserClosing()
{
    // The pipe is moved out under the lock, so closing it and the delegate calls run with the lock
    // free.
    std::shared_ptr<WinProcessPipe> channel;
    MessageDelegateSet delegates;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        channel = std::move(m_backend);
        m_backend = nullptr;
        delegates = m_messageDelegates;
    }
    // Order matters. Delegates hear BrowserClosing while the pipe is still open, then the global
    // is cleared and the pipe closes, and only then comes BackendClosed, matching the delegate's
    // contract.
    for (const auto& delegate : delegates)
        delegate->BrowserClosing();
    g_backend.store(nullptr);
    if (channel)
        channel->close();
    for (const auto& delegate : delegates)
        delegate->BackendClosed();
}

void MainWindowHandler::WindowClosing()
{
    MessageDelegateSet delegates;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        delegates = m_messageDelegates;
    }
    for (const auto& delegate : delegates)
        delegate->WindowClosing();
}

std::vector<std::string> MainWindowHandler::RunningCommands() const
{
    MessageDelegateSet delegates;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        delegates = m_messageDelegates;
    }
    // Names from all delegates are joined in set order, and duplicates are kept.
    std::vector<std::string> names;
    for (const auto& delegate : delegates)
        for (std::string& name : delegate->RunningCommands())
            names.push_back(std::move(name));
    return names;
}

bool MainWindowHandler::ShowsOwnPage(CefRefPtr<CefBrowser> browser) const
{
    return IsOwnBrowser(browser) && ShowsPage(browser->GetMainFrame()->GetURL().ToString(), m_startUrl);
}

void MainWindowHandler::SendShareResult(const std::string& serviceName, const std::string& value,
                                        const std::vector<CefRefPtr<CefBrowser>>& requestingBrowsers)
{
    SetServiceToken(serviceName, value);
    for (const CefRefPtr<CefBrowser>& browser : requestingBrowsers)
        SendShareReply(serviceName, {value}, browser);
}

void MainWindowHandler::SendShareReply(const std::string& serviceName, const std::vector<std::string>& values,
                                       CefRefPtr<CefBrowser> browser)
{
    if (!browser)
        return;
    // The service name is lowered byte by byte, so "Mail" is sent as "morvsharemail". The values
    // fill arguments 0, 1, … in order.
    std::string name = serviceName;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("morvshare" + name);
    for (std::size_t i = 0; i < values.size(); ++i)
        message->GetArgumentList()->SetString(i, values[i]);
    browser->SendProcessMessage(PID_RENDERER, message);
}

win32::Guarded<CefRefPtr<MainWindowHandler>> g_mainHandler;

HWND MainWindowHandle()
{
    CefRefPtr<MainWindowHandler> handler = g_mainHandler.load();
    return handler ? handler->WindowHandle() : nullptr;
}

}  // namespace winkestrix
