#pragma once
// The login window's life: which service it serves, who asked, its handler, opening it
// and finishing it. UI thread.

#include "Guarded.h"
#include "LoginWindowHandler.h"

#include <string>

namespace winkestrix {

extern const OAuthService* g_currentService;
extern std::string g_logoutToken;
extern CefRefPtr<CefBrowser> g_requestingBrowser;

// The open (or last) login window's handler. Any thread.
extern win32::Guarded<CefRefPtr<LoginWindowHandler>> g_loginHandler;
// The service's handler, made on first use and kept.
CefRefPtr<LoginWindowHandler> LoginHandlerFor(const OAuthService* service);

// Opens the login window for the service (a raised existing window keeps its own, and
// only the requester changes).
void OpenLoginWindow(CefRefPtr<CefBrowser> browser, const OAuthService* service, const std::string& token);

// Where the login window's browser starts. The logout and per-login addresses come
// with the services' commands; here it is the handler's start address.
std::string LoginStartAddress();
// Watches the login window's main-frame loads for the service's redirect; the
// services' commands fill it.
void DetectLoginRedirect(CefRefPtr<LoginWindowHandler> handler, CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame);
// The login window closes: the page that asked gets the service's value, once.
void FinishLogin();

}  // namespace winkestrix
