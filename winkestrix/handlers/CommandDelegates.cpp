#include "ProcessMessageDelegate.h"

#include "AudioSyncData.h"
#include "BackendChannel.h"
#include "CommandDelegate.h"
#include "FolderChooser.h"
#include "LoginWindow.h"
#include "MainWindowHandler.h"
#include "OAuthService.h"
#include "ProgramSettings.h"
#include "UploadSettings.h"

namespace winkestrix {
namespace {

// How long closing the window waits for a canceled stitch to answer.
constexpr std::chrono::seconds kStitchEndLimit{30};

// Shared by every audio job; kept to the end of the process, as a stopped audio thread
// may still be leaving when the program ends.
AudioSyncData g_audioSync;

CommandEnvironment ProgramEnvironment()
{
    CommandEnvironment environment;
    environment.channel = []() -> std::shared_ptr<ProcessPipe> { return g_backend.load(); };
    environment.uiExchangeLimit = std::chrono::seconds(SettingSeconds(kBackendUiTimeoutSetting, 5));
    environment.mainWindow = MainWindowHandle;
    environment.chooseFolder = ChooseFolder;
    environment.serviceToken = ServiceToken;
    environment.beginLogin = BeginServiceLogin;
    environment.beginLogout = BeginServiceLogout;
    environment.abandonLogin = AbandonLogin;
    environment.setEvernoteAuthorizeUrl = SetEvernoteAuthorizeUrl;
    environment.programFile = WideToUtf8(ModuleFileName());
    environment.audio = &g_audioSync;
    environment.upload = UploadTargetFromSettings();
    return environment;
}

// The page's commands of the main window's browser.
class CommandMessageDelegate : public ProcessMessageDelegate {
public:
    CommandMessageDelegate() : m_commands(new CommandDelegate(ProgramEnvironment())) {}

    // Every command of the table is taken, also those the dispatcher answers false for
    // (cancel, abandon, install): they were acted on, not refused.
    bool OnProcessMessageReceived(CefRefPtr<BrowserWindowHandler>, CefRefPtr<CefBrowser> browser,
                                  CefProcessId sourceProcess, CefRefPtr<CefProcessMessage> message) override
    {
        const bool handled = m_commands->OnProcessMessageReceived(browser, sourceProcess, message);
        return handled || CommandDelegate::IsCommand(message->GetName().ToString());
    }
    void BrowserClosing() override { m_commands->StopJobs(); }
    void BackendClosed() override { m_commands->JoinJobs(); }
    void WindowClosing() override { m_commands->EndStitchForClose(kStitchEndLimit); }
    std::vector<std::string> RunningCommands() const override { return m_commands->RunningJobs(); }

private:
    CefRefPtr<CommandDelegate> m_commands;
};

}  // namespace

void AddCommandDelegate(MessageDelegateSet& delegates) { delegates.insert(new CommandMessageDelegate); }

}  // namespace winkestrix
