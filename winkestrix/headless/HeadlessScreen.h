#pragma once
// The screen of the headless program: message boxes, top-level windows and their
// titles, what the browser library shows, shell requests and folder dialogs all go
// out as page-driver lines. Folder dialogs take their answers from the script.

#include "PageDriverOutput.h"
#include "PlatformNames.h"

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace winkestrix {

class HeadlessScreen {
public:
    // Puts itself in place of the message box presenter, the window observer, the
    // library's screen, the shell and the folder dialog.
    explicit HeadlessScreen(pagedriver::PageDriverOutput& out);
    ~HeadlessScreen();
    HeadlessScreen(const HeadlessScreen&) = delete;
    HeadlessScreen& operator=(const HeadlessScreen&) = delete;

    // The next folder dialog's answer (none: the user cancels).
    void AnswerNextFolderDialog(std::optional<std::string> folder);

private:
    void WindowChanged(HWND window, WindowChange change);

    pagedriver::PageDriverOutput& m_out;
    std::mutex m_mutex;
    std::map<HWND, std::wstring> m_topLevel;  // their classes, known until they close
    std::deque<std::optional<std::string>> m_folderAnswers;
};

}  // namespace winkestrix
