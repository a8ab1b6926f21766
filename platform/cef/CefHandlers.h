/*
 * Declares the handler interfaces a client may hand to the browser side. Every handler method has
 * a body that does nothing or returns false or null, so a client overrides only what it needs.
 * Geolocation, quota and download requests pass the handler a callback object to answer through,
 * and the cef::page code reads that answer once the handler returns. The menu model, key event and
 * popup features are plain data these calls carry, and the two enums name termination causes and
 * load error codes.
 */
#pragma once
// The handlers a client gives the browser side; each is called on the UI thread, and
// each default does what the library does without a handler.

#include "CefBase.h"
#include "CefBrowser.h"
#include "CefDownload.h"
#include "CefRequest.h"
#include "CefResourceHandler.h"
#include "CefSettings.h"
#include "CefString.h"

#include <cstdint>
#include <vector>

namespace cef {

// Declared rather than included because CefClient.h includes this header; OnBeforePopup needs only
// the name to take a CefRefPtr<CefClient> by reference.
class CefClient;

// An ordered list of item labels whose only change is Clear, which always succeeds. After a
// handler runs, GetCount is therefore the starting count or zero.
class CefMenuModel : public virtual CefBase {
public:
    explicit CefMenuModel(std::vector<CefString> items) : m_items(std::move(items)) {}
    bool Clear()
    {
        m_items.clear();
        return true;
    }
    int GetCount() const { return static_cast<int>(m_items.size()); }

private:
    std::vector<CefString> m_items;
};

// Has no members, so a handler that receives it can read nothing from it.
class CefContextMenuParams : public virtual CefBase {};

class CefContextMenuHandler : public virtual CefBase {
public:
    // The default leaves the model as built, so every starting item stays.
    virtual void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                     CefRefPtr<CefContextMenuParams> params, CefRefPtr<CefMenuModel> model)
    {
    }
};

class CefDisplayHandler : public virtual CefBase {
public:
    // Receives the loading flag and whether back and forward navigation are possible; the default
    // ignores all three.
    virtual void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack,
                                      bool canGoForward)
    {
    }
    virtual void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& url) {}
    virtual void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {}
    // The text is passed by reference, so an override may rewrite it.
    virtual bool OnTooltip(CefRefPtr<CefBrowser> browser, CefString& text) { return false; }
    virtual void OnStatusMessage(CefRefPtr<CefBrowser> browser, const CefString& value) {}
    // True keeps the message out of the library's own log.
    virtual bool OnConsoleMessage(CefRefPtr<CefBrowser> browser, const CefString& message, const CefString& source,
                                  int line)
    {
        return false;
    }
};

// OnBeforeDownload decides whether and where to save. OnDownloadUpdated then shows the item's
// state, with a callback that can cancel it.
class CefDownloadHandler : public virtual CefBase {
public:
    // Without a Continue the download does not happen.
    virtual void OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> downloadItem,
                                  const CefString& suggestedName, CefRefPtr<CefBeforeDownloadCallback> callback)
    {
    }
    virtual void OnDownloadUpdated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> downloadItem,
                                   CefRefPtr<CefDownloadItemCallback> callback)
    {
    }
};

// Continue(true) grants the location request and Continue(false) refuses it.
class CefGeolocationCallback : public virtual CefBase {
public:
    virtual void Continue(bool allow) = 0;
};

class CefGeolocationHandler : public virtual CefBase {
public:
    // Without an answer the request is refused.
    virtual void OnRequestGeolocationPermission(CefRefPtr<CefBrowser> browser, const CefString& requestingUrl,
                                                int requestId, CefRefPtr<CefGeolocationCallback> callback)
    {
    }
};

// Numbered from zero in declaration order. The page code's Key sends raw key down, then char, then
// key up for each simulated press.
enum cef_key_event_type_t {
    KEYEVENT_RAWKEYDOWN = 0,
    KEYEVENT_KEYDOWN,
    KEYEVENT_KEYUP,
    KEYEVENT_CHAR,
};

// The defaults describe a raw key down with no key code, no modifiers, no character and no focused
// editable field.
struct CefKeyEvent {
    cef_key_event_type_t type = KEYEVENT_RAWKEYDOWN;
    std::uint32_t modifiers = 0;
    int windows_key_code = 0;
    int native_key_code = 0;
    bool is_system_key = false;
    char16_t character = 0;
    char16_t unmodified_character = 0;
    bool focus_on_editable_field = false;
};
using CefEventHandle = const void*;

// OnPreKeyEvent sees each event first and may flag it as a shortcut through isKeyboardShortcut. In
// the page code, OnKeyEvent gets only the events the pre-handler declined.
class CefKeyboardHandler : public virtual CefBase {
public:
    // True consumes the event: the page never sees it.
    virtual bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, CefEventHandle osEvent,
                               bool* isKeyboardShortcut)
    {
        return false;
    }
    virtual bool OnKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event, CefEventHandle osEvent)
    {
        return false;
    }
};

// All four fields default to zero, which is what a popup with no requested geometry carries.
struct CefPopupFeatures {
    int x = 0, y = 0, width = 0, height = 0;
};

// OnBeforePopup may rewrite windowInfo as well as client and settings, since all three are passed
// by non-const reference.
class CefLifeSpanHandler : public virtual CefBase {
public:
    // True cancels the popup; the client and settings may be changed for it.
    virtual bool OnBeforePopup(CefRefPtr<CefBrowser> parentBrowser, const CefPopupFeatures& popupFeatures,
                               CefWindowInfo& windowInfo, const CefString& url, CefRefPtr<CefClient>& client,
                               CefBrowserSettings& settings)
    {
        return false;
    }
    virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser) {}
    virtual bool RunModal(CefRefPtr<CefBrowser> browser) { return false; }
    // True when the client closes the browser itself (by closing its window).
    virtual bool DoClose(CefRefPtr<CefBrowser> browser) { return false; }
    virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) {}
};

// Numbered from zero in this order; the page code's Crash reports TS_PROCESS_CRASHED.
enum cef_termination_status_t {
    TS_ABNORMAL_TERMINATION,
    TS_PROCESS_WAS_KILLED,
    TS_PROCESS_CRASHED,
};

// Zero means no error and every failure code is negative, with gaps between the values.
enum cef_errorcode_t {
    ERR_NONE = 0,
    ERR_ABORTED = -3,
    ERR_FILE_NOT_FOUND = -6,
    ERR_NAME_NOT_RESOLVED = -105,
    ERR_UNKNOWN_URL_SCHEME = -302,
};

// OnLoadError receives the code, its text and the address that failed; the other methods only
// report progress or a process or plug-in ending.
class CefLoadHandler : public virtual CefBase {
public:
    virtual void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {}
    virtual void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) {}
    virtual void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, cef_errorcode_t errorCode,
                             const CefString& errorText, const CefString& failedUrl)
    {
    }
    virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, cef_termination_status_t status) {}
    virtual void OnPluginCrashed(CefRefPtr<CefBrowser> browser, const CefString& pluginPath) {}
};

// Continue carries the answer. The page code's Answer records Cancel as a refusal, the same as
// Continue(false).
class CefQuotaCallback : public virtual CefBase {
public:
    virtual void Continue(bool allow) = 0;
    virtual void Cancel() = 0;
};

class CefCookieManager;

// OnResourceRedirect and OnProtocolExecution answer through the reference parameters newUrl and
// allowOsExecution rather than through return values; their defaults leave both unchanged.
class CefRequestHandler : public virtual CefBase {
public:
    virtual bool OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      CefRefPtr<CefRequest> request)
    {
        return false;
    }
    // A handler answers the request in place of the network; null lets it load.
    virtual CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser> browser,
                                                             CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request)
    {
        return nullptr;
    }
    virtual void OnResourceRedirect(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    const CefString& oldUrl, CefString& newUrl)
    {
    }
    // True when the handler answers (now or later) through the callback.
    virtual bool OnQuotaRequest(CefRefPtr<CefBrowser> browser, const CefString& originUrl, std::int64_t newSize,
                                CefRefPtr<CefQuotaCallback> callback)
    {
        // The page code's Quota ignores this result and reads only what was given to the callback.
        return false;
    }
    virtual void OnProtocolExecution(CefRefPtr<CefBrowser> browser, const CefString& url, bool& allowOsExecution) {}
};

}  // namespace cef
