/*
 * Simulates a browser view over file addresses: frames, their window script objects, and the
 * delegate calls a browser engine makes. A load is queued on the main loop. When it runs, it reads
 * the file and makes the delegate calls in order: start, then either a provisional failure, or
 * commit, a fresh window object, the title if there is one, and finish. The view holds the main
 * frame by value and sub-frames through unique pointers. Each window object is owned by its frame
 * and takes a context number from the view's counter. Script calls go both ways through
 * WebScriptObject: the page reaches published WebScriptable objects, and calls into the page go to
 * the PageHost.
 */
#include "WebView.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "FileUrl.h"

namespace cocoa {
namespace {

bool ReadFile(const std::string& path, std::string& content, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    content = text.str();
    return true;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string DecodeEntities(const std::string& text)
{
    static const std::pair<const char*, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&apos;", '\''}};
    std::string out;
    // This is a single left-to-right pass, and a replaced character is never looked at again. So
    // "&amp;lt;" becomes "&lt;", not "<". Entities not in the table, such as "&nbsp;", stay as
    // they are.
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : entities) {
            const size_t length = std::strlen(entity);
            if (text.compare(i, length, entity) == 0) {
                out.push_back(c);
                i += length;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out.push_back(text[i++]);
    }
    return out;
}

}  // namespace

void WebScriptObject::SetValue(const std::string& key, WebScriptable* object)
{
    // Only the pointer is kept and the object is not owned, so it must outlive its entry. A null
    // value removes the key rather than storing null.
    if (object == nullptr)
        m_values.erase(key);
    else
        m_values[key] = object;
}

WebScriptable* WebScriptObject::ValueForKey(const std::string& key) const
{
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : it->second;
}

ScriptValue WebScriptObject::CallWebScriptMethod(const std::string& name, const std::vector<ScriptValue>& args)
{
    // The call is only reported to the host together with the frame it was made in. Nothing comes
    // back, so the result is always a default ScriptValue.
    m_host.CalledIntoPage(m_frame, name, args);
    return ScriptValue();
}

void WebFrame::LoadRequest(const std::string& url)
{
    m_view.Load(*this, url);
}

WebView::WebView(MainLoop& loop, PageHost& host, UiSink& ui)
    : m_loop(loop), m_host(host), m_ui(ui), m_mainFrame(*this, true), m_alive(std::make_shared<bool>(true))
{
}

void WebView::Load(WebFrame& frame, const std::string& url)
{
    // The lambda captures this. The weak pointer lets it see whether the view was destroyed before
    // the loop ran it, and return without touching any member.
    std::weak_ptr<bool> alive = m_alive;
    WebFrame* target = &frame;
    m_loop.Post([this, alive, target, url] {
        if (alive.expired())
            return;
        // A sub-frame may have gone since the load was asked for.
        if (!target->IsMainFrame() &&
            std::none_of(m_subFrames.begin(), m_subFrames.end(), [&](const auto& f) { return f.get() == target; }))
            return;
        StartProvisionalLoad(*target);
        std::string content;
        std::string error;
        // Only addresses that PathFromFileUrl accepts are read. A rejected address or an
        // unreadable file fails before commit, so the frame keeps its old address and window
        // object.
        const std::optional<std::string> path = PathFromFileUrl(url);
        if (!path) {
            FailProvisionalLoad(*target, "unsupported address " + url);
            return;
        }
        if (!ReadFile(*path, content, error)) {
            FailProvisionalLoad(*target, error);
            return;
        }
        // Commit comes before the window object is cleared, so DidClearWindowObject already sees
        // the frame at its new address.
        CommitLoad(*target, url);
        ClearWindowObject(*target);
        const std::string title = TitleOf(content);
        if (!title.empty())
            ReceiveTitle(*target, title);
        FinishLoad(*target);
    });
}

WebFrame& WebView::FrameAt(const std::string& address)
{
    if (address.empty() || address == m_mainFrame.m_address)
        return m_mainFrame;
    for (const auto& frame : m_subFrames)
        if (frame->m_address == address)
            return *frame;
    // Sub-frames are held through unique_ptr, so references already handed out stay valid when the
    // vector grows.
    m_subFrames.push_back(std::make_unique<WebFrame>(*this, false));
    m_subFrames.back()->m_address = address;
    return *m_subFrames.back();
}

void WebView::StartProvisionalLoad(WebFrame& frame)
{
    if (m_loadDelegate)
        m_loadDelegate->DidStartProvisionalLoadForFrame(frame);
}

void WebView::CommitLoad(WebFrame& frame, const std::string& address)
{
    if (!address.empty())
        frame.m_address = address;
    if (m_loadDelegate)
        m_loadDelegate->DidCommitLoadForFrame(frame);
}

void WebView::ClearWindowObject(WebFrame& frame)
{
    // Each new window object takes the next context number, counting 1, 2, 3 across all frames of
    // the view. Functions from an earlier page of the same frame therefore carry an older context
    // than the current GlobalContext.
    frame.m_window = std::make_unique<WebScriptObject>(frame, m_host, m_nextContext++);
    if (m_loadDelegate)
        m_loadDelegate->DidClearWindowObject(*frame.m_window, frame);
}

void WebView::CloseFrame(WebFrame& frame)
{
    // The delegate is told while the window object still exists. A sub-frame is destroyed by the
    // erase below, so the caller's reference to it must not be used afterwards.
    if (m_loadDelegate)
        m_loadDelegate->WillCloseFrame(frame);
    frame.m_window.reset();
    if (!frame.IsMainFrame())
        m_subFrames.erase(std::remove_if(m_subFrames.begin(), m_subFrames.end(),
                                         [&](const auto& f) { return f.get() == &frame; }),
                          m_subFrames.end());
}

void WebView::FinishLoad(WebFrame& frame)
{
    if (m_loadDelegate)
        m_loadDelegate->DidFinishLoadForFrame(frame);
}

void WebView::FailLoad(WebFrame& frame, const std::string& error)
{
    if (m_loadDelegate)
        m_loadDelegate->DidFailLoadWithError(error, frame);
}

void WebView::FailProvisionalLoad(WebFrame& frame, const std::string& error)
{
    if (m_loadDelegate)
        m_loadDelegate->DidFailProvisionalLoadWithError(error, frame);
}

void WebView::ReceiveTitle(WebFrame& frame, const std::string& title)
{
    if (m_loadDelegate)
        m_loadDelegate->DidReceiveTitle(title, frame);
}

void WebView::RunJavaScriptAlert(WebFrame& frame, const std::string& message)
{
    if (m_uiDelegate)
        m_uiDelegate->RunJavaScriptAlertPanelWithMessage(message, frame);
}

std::vector<std::string> WebView::ShowContextMenu(WebFrame& frame)
{
    const std::vector<std::string> defaults{"Back", "Forward", "Reload"};
    // Without a UI delegate, the three defaults are shown. With one, whatever list it returns,
    // even an empty one, is both sent to the UI and returned.
    const std::vector<std::string> items = m_uiDelegate ? m_uiDelegate->ContextMenuItemsForElement(defaults) : defaults;
    Json::Value fields;
    fields["frame"] = frame.Address();
    fields["items"] = Json::Value(Json::arrayValue);
    for (const std::string& item : items)
        fields["items"].append(item);
    m_ui.Show("contextMenu", fields);
    return items;
}

std::string WebView::CallFromPage(WebFrame& frame, const std::string& objectKey, const std::string& function,
                                  const std::vector<ScriptValue>& args)
{
    WebScriptObject* window = frame.WindowObject();
    // A frame with no window object behaves as if the key were missing.
    WebScriptable* object = window ? window->ValueForKey(objectKey) : nullptr;
    if (object == nullptr)
        return objectKey + " is undefined";
    if (!object->InvokeFromPage(function, args, frame))
        return objectKey + "." + function + " is not a function";
    return std::string();
}

std::string WebView::TitleOf(const std::string& html)
{
    // Lowering byte by byte keeps every offset the same. Positions found in the lowered copy
    // therefore index the original html, and the title keeps its original case.
    const std::string lower = Lower(html);
    size_t open = lower.find("<title");
    // This skips look-alike tags such as "<titles": a match counts only when "<title" is followed
    // by '>' or white space. A "<title" at the very end leaves the loop and then finds no '>',
    // giving an empty title.
    while (open != std::string::npos && open + 6 < lower.size() && lower[open + 6] != '>' &&
           !std::isspace(static_cast<unsigned char>(lower[open + 6])))
        open = lower.find("<title", open + 6);
    if (open == std::string::npos)
        return std::string();
    const size_t start = lower.find('>', open);
    if (start == std::string::npos)
        return std::string();
    const size_t end = lower.find("</title", start);
    if (end == std::string::npos)
        return std::string();
    std::string title;
    bool space = false;
    // Runs of white space become one space, and leading and trailing runs vanish: "  My \n Page "
    // gives "My Page". A space is written only before the next visible character, and only once
    // some text exists.
    for (char c : html.substr(start + 1, end - start - 1)) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = !title.empty();
            continue;
        }
        if (space)
            title.push_back(' ');
        space = false;
        title.push_back(c);
    }
    // Entities are decoded after the collapsing, so a decoded character is never treated as white
    // space.
    return DecodeEntities(title);
}

}  // namespace cocoa
