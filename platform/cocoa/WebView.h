#pragma once
// WebView with its frames, each frame's window script object, and the frame-load
// and UI delegates. A load of a file address really reads the file and fires the
// delegate calls a browser engine would; the other page-side happenings (another
// frame, a title, an alert, a call of an object the page sees) are driven from
// outside through the methods under "Page side". Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MainLoop.h"
#include "ScriptValue.h"
#include "UiSink.h"

namespace cocoa {

class WebFrame;

// An object published to the page with setValue:forKey:.
class WebScriptable {
public:
    virtual ~WebScriptable() = default;
    // The page calls the object's function `name`; false when the object shows no
    // function of that name to scripts.
    virtual bool InvokeFromPage(const std::string& name, const std::vector<ScriptValue>& args, WebFrame& frame) = 0;
};

// Where calls into the page's functions arrive (a headless program prints them).
class PageHost {
public:
    virtual ~PageHost() = default;
    virtual void CalledIntoPage(const WebFrame& frame, const std::string& function,
                                const std::vector<ScriptValue>& args) = 0;
};

class WebScriptObject {
public:
    WebScriptObject(WebFrame& frame, PageHost& host, std::uint64_t context)
        : m_frame(frame), m_host(host), m_context(context)
    {
    }

    // setValue:forKey:; null removes the value.
    void SetValue(const std::string& key, WebScriptable* object);
    WebScriptable* ValueForKey(const std::string& key) const;
    // callWebScriptMethod:withArguments:; the page's functions give back undefined.
    ScriptValue CallWebScriptMethod(const std::string& name, const std::vector<ScriptValue>& args);
    // Functions made by this frame's page carry this context.
    std::uint64_t GlobalContext() const { return m_context; }

private:
    WebFrame& m_frame;
    PageHost& m_host;
    std::uint64_t m_context;
    std::map<std::string, WebScriptable*> m_values;
};

class WebFrameLoadDelegate {
public:
    virtual ~WebFrameLoadDelegate() = default;
    virtual void DidStartProvisionalLoadForFrame(WebFrame&) {}
    virtual void DidCommitLoadForFrame(WebFrame&) {}
    virtual void DidClearWindowObject(WebScriptObject&, WebFrame&) {}
    virtual void WillCloseFrame(WebFrame&) {}
    virtual void DidFinishLoadForFrame(WebFrame&) {}
    virtual void DidReceiveTitle(const std::string&, WebFrame&) {}
    virtual void DidFailLoadWithError(const std::string&, WebFrame&) {}
    virtual void DidFailProvisionalLoadWithError(const std::string&, WebFrame&) {}
};

class WebUIDelegate {
public:
    virtual ~WebUIDelegate() = default;
    virtual std::vector<std::string> ContextMenuItemsForElement(const std::vector<std::string>& defaultItems)
    {
        return defaultItems;
    }
    virtual void RunJavaScriptAlertPanelWithMessage(const std::string&, WebFrame&) {}
};

class WebView;

class WebFrame {
public:
    WebFrame(WebView& view, bool main) : m_view(view), m_main(main) {}

    // The address of the frame's document (its data source's request); empty before a load.
    const std::string& Address() const { return m_address; }
    bool IsMainFrame() const { return m_main; }
    // Null until the frame's window object has first been cleared, and after it closed.
    WebScriptObject* WindowObject() { return m_window.get(); }
    // loadRequest: read in a later turn of the main loop; failures reach the delegate.
    void LoadRequest(const std::string& url);

private:
    friend class WebView;
    WebView& m_view;
    bool m_main;
    std::string m_address;
    std::unique_ptr<WebScriptObject> m_window;
};

class WebView {
public:
    WebView(MainLoop& loop, PageHost& host, UiSink& ui);
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    void SetFrameLoadDelegate(WebFrameLoadDelegate* delegate) { m_loadDelegate = delegate; }
    void SetUIDelegate(WebUIDelegate* delegate) { m_uiDelegate = delegate; }
    WebFrame& MainFrame() { return m_mainFrame; }
    // The main frame's window object (null when it has none).
    WebScriptObject* WindowScriptObject() { return m_mainFrame.WindowObject(); }

    // Page side.
    // The main frame for an empty address or its own; else the sub-frame of that
    // address, made on first use.
    WebFrame& FrameAt(const std::string& address);
    void StartProvisionalLoad(WebFrame& frame);
    // The frame now shows address (empty: keeps its address).
    void CommitLoad(WebFrame& frame, const std::string& address);
    // A fresh window object (no values, a new global context), then the delegate.
    void ClearWindowObject(WebFrame& frame);
    // The delegate, then the window object goes (a sub-frame goes whole).
    void CloseFrame(WebFrame& frame);
    void FinishLoad(WebFrame& frame);
    void FailLoad(WebFrame& frame, const std::string& error);
    void FailProvisionalLoad(WebFrame& frame, const std::string& error);
    void ReceiveTitle(WebFrame& frame, const std::string& title);
    void RunJavaScriptAlert(WebFrame& frame, const std::string& message);
    // Shows "contextMenu" with the items the UI delegate leaves.
    std::vector<std::string> ShowContextMenu(WebFrame& frame);
    // The page calls objectKey.function(args): empty, or the script error it raised
    // (no window object, no such value, no such function).
    std::string CallFromPage(WebFrame& frame, const std::string& objectKey, const std::string& function,
                             const std::vector<ScriptValue>& args);

    // The text of the first <title> element, white space collapsed, entities decoded.
    static std::string TitleOf(const std::string& html);

private:
    friend class WebFrame;
    void Load(WebFrame& frame, const std::string& url);

    MainLoop& m_loop;
    PageHost& m_host;
    UiSink& m_ui;
    WebFrameLoadDelegate* m_loadDelegate = nullptr;
    WebUIDelegate* m_uiDelegate = nullptr;
    WebFrame m_mainFrame;
    std::vector<std::unique_ptr<WebFrame>> m_subFrames;
    std::uint64_t m_nextContext = 1;
    // Set while the view lives: a load queued on the loop finds out when it did not.
    std::shared_ptr<bool> m_alive;
};

}  // namespace cocoa
