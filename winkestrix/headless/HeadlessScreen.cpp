/*
 * Replaces each visible or interactive effect of the program with an output line: message boxes,
 * top-level window changes, library screen events, shell requests and folder dialogs. The hooks
 * are set in the constructor and removed in the destructor. The queue of folder answers and the
 * map of open top-level windows share one mutex, since the script thread queues answers while
 * dialogs take them.
 */
#include "HeadlessScreen.h"

#include "CefScreen.h"

#include <utility>

namespace winkestrix {

HeadlessScreen::HeadlessScreen(pagedriver::PageDriverOutput& out) : m_out(out)
{
    // Every message box is printed and answered with IDOK, as if confirmed.
    SetMessageBoxPresenter([this](const MessageBoxRequest& request) {
        Json::Value fields;
        fields["caption"] = WideToUtf8(request.caption);
        fields["text"] = WideToUtf8(request.text);
        m_out.Ui("messagebox", fields);
        return IDOK;
    });
    SetWindowObserver([this](HWND window, WindowChange change) { WindowChanged(window, change); });
    cef::SetScreenSink([this](const std::string& kind, const Json::Value& fields) {
        // A refused message becomes an error naming the message and the browser; any other kind
        // goes out unchanged as a UI line.
        if (kind == "refused")
            m_out.Error("refused message " + fields["name"].asString() + " from browser " +
                        std::to_string(fields["browser"].asInt()));
        else
            m_out.Ui(kind, fields);
    });
    // Shown; a program is started, but nothing else is opened on the desktop.
    SetShellRunner([this](const ShellRequest& request) {
        Json::Value fields;
        fields["verb"] = WideToUtf8(request.verb);
        fields["file"] = WideToUtf8(request.file);
        fields["parameters"] = WideToUtf8(request.parameters);
        fields["directory"] = WideToUtf8(request.directory);
        fields["show"] = request.show;
        // The printed result is what RunWithSystem returned, or SE_STARTED for a request that
        // opens no program.
        const int result = OpensProgram(request) ? RunWithSystem(request) : SE_STARTED;
        fields["result"] = result;
        m_out.Ui("shell", fields);
        return result;
    });
    SetFolderProvider([this](const FolderRequest& request) {
        std::optional<std::string> answer;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Answers are used oldest first. An empty queue and a queued none both cancel, and
            // both are printed as a null answer.
            if (!m_folderAnswers.empty()) {
                answer = m_folderAnswers.front();
                m_folderAnswers.pop_front();
            }
        }
        Json::Value fields;
        fields["kind"] = "folder";
        fields["flags"] = request.flags;
        fields["answer"] = answer ? Json::Value(*answer) : Json::Value();
        m_out.Ui("dialog", fields);
        return answer ? std::optional<std::wstring>(Utf8ToWide(*answer)) : std::nullopt;
    });
}

HeadlessScreen::~HeadlessScreen()
{
    // Each hook captures this, so all five are cleared before the object goes away.
    SetMessageBoxPresenter(nullptr);
    SetWindowObserver(nullptr);
    cef::SetScreenSink(nullptr);
    SetShellRunner(nullptr);
    SetFolderProvider(nullptr);
}

void HeadlessScreen::AnswerNextFolderDialog(std::optional<std::string> folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folderAnswers.push_back(std::move(folder));
}

void HeadlessScreen::WindowChanged(HWND window, WindowChange change)
{
    Json::Value fields;
    // Only windows recorded at creation are reported as closed. The class comes from the map
    // because the window is gone.
    if (change == WindowChange::Destroyed) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_topLevel.find(window);
        if (found == m_topLevel.end())
            return;
        fields["event"] = "closed";
        fields["class"] = WideToUtf8(found->second);
        m_topLevel.erase(found);
    } else {
        std::optional<WindowState> state = DescribeWindow(window);
        if (!state || state->parent != nullptr)
            return;  // only what a person would see as a window
        fields["class"] = WideToUtf8(state->className);
        if (change == WindowChange::Created) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Kept so that its closing can still be named.
            m_topLevel[window] = state->className;
            fields["event"] = "created";
            fields["title"] = state->title;
            fields["width"] = static_cast<int>(state->rect.right - state->rect.left);
            fields["height"] = static_cast<int>(state->rect.bottom - state->rect.top);
        } else if (change == WindowChange::Title) {
            // Let go as it is shown: a long title is held once more, not twice.
            fields["title"] = std::exchange(state->title, std::string());
            m_out.Ui("title", fields);
            return;
        } else {
            return;
        }
    }
    m_out.Ui("window", fields);
}

}  // namespace winkestrix
