/*
 * Carries out the main window's demonstration commands in its browser. Most load a page into the
 * main frame, either an outside address or one on the demonstration host. The source, text and
 * plug-in commands instead hand CEF a visitor, which loads the result page when CEF calls it back.
 */
#include "DemoActions.h"

#include "DemoAddresses.h"

#include <map>

namespace winkestrix {
namespace {

// Outside pages the demonstrations load; their hosts never resolve here.
const std::map<int, const char*> kOutsidePages = {
    {ID_TESTS_ACCELERATED2DCANVAS, "https://canvas-demo.morvel.invalid/"},
    {ID_TESTS_ACCELERATEDLAYERS, "https://transforms-demo.morvel.invalid/"},
    {ID_TESTS_WEBGL, "https://webgl-samples.morvel.invalid/"},
    {ID_TESTS_HTML5VIDEO, "https://video-demo.morvel.invalid/"},
    {ID_TESTS_DRAGDROP, "https://drag-drop-demo.morvel.invalid/"},
    {ID_TESTS_GEOLOCATION, "https://geolocation-demo.morvel.invalid/"},
};
const char kPopupScript[] = "window.open('https://search.morvel.invalid/');";

// Each search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again: "&" to "&amp;" on "a&b" stops after one change.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Shows a frame's source or text in the main frame.
class SourceVisitor : public CefStringVisitor {
public:
    SourceVisitor(CefRefPtr<CefBrowser> browser, std::string label, std::string path)
        : m_browser(browser), m_label(std::move(label)), m_path(std::move(path))
    {
    }
    // The result page is loaded under the demonstration address of this command's path, not under
    // the page the text came from.
    void Visit(const CefString& text) override
    {
        m_browser->GetMainFrame()->LoadString(SourcePage(m_label, text.ToString()), DemoAddress(m_path));
    }

private:
    CefRefPtr<CefBrowser> m_browser;
    std::string m_label;
    std::string m_path;
};

// Collects the plug-ins; the page is shown once the visit is over and the visitor goes.
class PluginVisitor : public CefWebPluginInfoVisitor {
public:
    explicit PluginVisitor(CefRefPtr<CefBrowser> browser) : m_browser(browser) {}
    // CEF drops the visitor once the visit ends, so the page is loaded only here; with no plug-ins
    // it shows just the heading.
    ~PluginVisitor() override
    {
        m_html += "\n</body></html>";
        m_browser->GetMainFrame()->LoadString(m_html, DemoAddress(kPluginInfoPath));
    }
    bool Visit(CefRefPtr<CefWebPluginInfo> info, int, int) override
    {
        m_html += "\n<br/><br/>Name: " + info->GetName().ToString() + "\n<br/>Description: " +
                  info->GetDescription().ToString() + "\n<br/>Version: " + info->GetVersion().ToString() +
                  "\n<br/>Path: " + info->GetPath().ToString();
        // True keeps the visit going to the next plug-in.
        return true;
    }

private:
    CefRefPtr<CefBrowser> m_browser;
    std::string m_html = "<html><head><title>Plugin Info Test</title></head><body>\n<b>Installed plugins:</b>";
};

void LoadPostedRequest(CefRefPtr<CefBrowser> browser)
{
    CefRefPtr<CefRequest> request = CefRequest::Create();
    // The window handler answers this address with a text dump of the request, so the 19-byte body
    // and the extra header come back on the page.
    request->SetURL(DemoAddress(kRequestPath));
    const std::string data = "arg1=val1&arg2=val2";
    CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
    element->SetToBytes(data.size(), data.data());
    CefRefPtr<CefPostData> postData = CefPostData::Create();
    postData->AddElement(element);
    request->SetPostData(postData);
    CefRequest::HeaderMap headers;
    headers.insert({"X-My-Header", "My Header Value"});
    request->SetHeaderMap(headers);
    browser->GetMainFrame()->LoadRequest(request);
}

}  // namespace

std::string SourcePage(const std::string& label, const std::string& text)
{
    // "&" goes first so that the "&" of the entities made for "<" and ">" is not escaped twice:
    // "a<b&c" becomes "a&lt;b&amp;c". The label is inserted as it is.
    const std::string escaped = ReplaceAll(ReplaceAll(ReplaceAll(text, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
    return "<html><body>" + label + "<pre>" + escaped + "</pre></body></html>";
}

bool IsDemoAction(int command)
{
    // 32760 to 32775, less 32764 and 32773; 32776 falls outside the range.
    return command >= ID_TESTS_GETSOURCE && command <= ID_TESTS_PLUGIN_INFO && command != ID_TESTS_SCHEME_HANDLER &&
           command != ID_TESTS_BINDING;
}

void RunDemoAction(int command, CefRefPtr<CefBrowser> browser)
{
    if (!browser || !IsDemoAction(command))
        return;
    CefRefPtr<CefFrame> main = browser->GetMainFrame();
    switch (command) {
    case ID_TESTS_GETSOURCE:
        main->GetSource(new SourceVisitor(browser, "Source:", kGetSourcePath));
        break;
    case ID_TESTS_GETTEXT:
        main->GetText(new SourceVisitor(browser, "Text:", kGetTextPath));
        break;
    case ID_TESTS_POPUP:
        main->ExecuteJavaScript(kPopupScript, "about:blank", 0);
        break;
    case ID_TESTS_REQUEST:
        LoadPostedRequest(browser);
        break;
    case ID_TESTS_LOCALSTORAGE:
        main->LoadURL(DemoAddress(kLocalStoragePath));
        break;
    case ID_TESTS_XMLHTTPREQUEST:
        main->LoadURL(DemoAddress(kXmlHttpRequestPath));
        break;
    case ID_TESTS_DIALOGS:
        main->LoadURL(DemoAddress(kDialogsPath));
        break;
    case ID_TESTS_PLUGIN_INFO:
        CefVisitWebPluginInfo(new PluginVisitor(browser));
        break;
    default:
        // Only 32766 to 32769, 32771 and 32772 get here, exactly the keys of kOutsidePages, so at
        // never throws.
        main->LoadURL(kOutsidePages.at(command));
        break;
    }
}

}  // namespace winkestrix
