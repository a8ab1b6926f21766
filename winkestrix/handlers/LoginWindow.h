#pragma once
// The login window's life: which service it serves, who asked, its handler, opening it
// and finishing it. UI thread.

#include "Guarded.h"
#include "LoginWindowHandler.h"

#include <string>
#include <vector>

namespace winkestrix {

extern const OAuthService* g_currentService;
extern std::string g_logoutToken;
// The browsers whose requests wait for the open login window, one entry a request
// (a page that asked twice is answered twice).
extern std::vector<CefRefPtr<CefBrowser>> g_requestingBrowsers;
// The Evernote authorize address the backend gave for the next login; empty at start.
extern std::string g_evernoteAuthorizeUrl;

// The open (or last) login window's handler. Any thread.
extern win32::Guarded<CefRefPtr<LoginWindowHandler>> g_loginHandler;
// The service's handler, made on first use and kept.
CefRefPtr<LoginWindowHandler> LoginHandlerFor(const OAuthService* service);

// The page's login commands: a login, or a logout with the service's stored token; the
// reply goes to the browser.
void BeginServiceLogin(CefRefPtr<CefBrowser> browser, const OAuthService* service);
void BeginServiceLogout(CefRefPtr<CefBrowser> browser, const OAuthService* service, const std::string& token);
// Closes an open login window, which still replies; nothing when none is open.
void AbandonLogin();
void SetEvernoteAuthorizeUrl(const std::string& address);

// Opens the login window for the service. An open window is raised and keeps its own
// service and token: a request for that service waits for its outcome beside the
// others; one for another service is refused at once, naming the running login.
void OpenLoginWindow(CefRefPtr<CefBrowser> browser, const OAuthService* service, const std::string& token);

// Where the login window's browser starts: the logout address when there is a logout
// token; for Evernote the backend's address, or without one the redirect address,
// which ends the login at once; else the handler's start address.
std::string LoginStartAddress();
// Watches the login window's main-frame loads: the service's redirect closes the window
// with the token (Evernote: the verifier), a finish page with the empty value.
void DetectLoginRedirect(CefRefPtr<LoginWindowHandler> handler, CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame);
// The login window closes: every request waiting for it gets the service's value,
// once each.
void FinishLogin();

}  // namespace winkestrix
