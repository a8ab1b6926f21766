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

// Opens the login window for the service (a raised existing window keeps its own, and
// only the requester changes).
void OpenLoginWindow(CefRefPtr<CefBrowser> browser, const OAuthService* service, const std::string& token);

// Where the login window's browser starts: the logout address when there is a logout
// token; for Evernote the backend's address, or without one the redirect address,
// which ends the login at once; else the handler's start address.
std::string LoginStartAddress();
// Watches the login window's main-frame loads: the service's redirect closes the window
// with the token (Evernote: the verifier), a finish page with the empty value.
void DetectLoginRedirect(CefRefPtr<LoginWindowHandler> handler, CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame);
// The login window closes: the page that asked gets the service's value, once.
void FinishLogin();

}  // namespace winkestrix
