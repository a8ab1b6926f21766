#pragma once
// The demonstration actions the main window performs for its commands 32760 to 32776.

#include "PlatformNames.h"

#include <string>

namespace winkestrix {

enum DemoCommand : int {
    ID_TESTS_GETSOURCE = 32760,
    ID_TESTS_GETTEXT = 32761,
    ID_TESTS_POPUP = 32762,
    ID_TESTS_REQUEST = 32763,
    ID_TESTS_SCHEME_HANDLER = 32764,  // no action
    ID_TESTS_LOCALSTORAGE = 32765,
    ID_TESTS_ACCELERATED2DCANVAS = 32766,
    ID_TESTS_ACCELERATEDLAYERS = 32767,
    ID_TESTS_WEBGL = 32768,
    ID_TESTS_HTML5VIDEO = 32769,
    ID_TESTS_XMLHTTPREQUEST = 32770,
    ID_TESTS_DRAGDROP = 32771,
    ID_TESTS_GEOLOCATION = 32772,
    ID_TESTS_BINDING = 32773,  // no action
    ID_TESTS_DIALOGS = 32774,
    ID_TESTS_PLUGIN_INFO = 32775,
    ID_TESTS_DOMACCESS = 32776,  // no action
};

// True for the commands that have an action.
bool IsDemoAction(int command);
void RunDemoAction(int command, CefRefPtr<CefBrowser> browser);

// The page that shows a frame's source or text: "&" escaped first, then "<" and ">".
std::string SourcePage(const std::string& label, const std::string& text);

}  // namespace winkestrix
