#pragma once
// The built-in demonstration resources (type 256), registered with the program's other
// resources, and the streams that read them.

#include "PlatformNames.h"

#include <string>

namespace winkestrix {

constexpr WORD kDemoResourceType = 256;
enum DemoResource : WORD {
    IDS_BINDING = 1000,
    IDS_DIALOGS = 1001,
    IDS_LOGO = 1002,   // a picture no page uses
    IDS_BADGE = 1003,  // a picture no page uses
    IDS_LOCALSTORAGE = 1004,
    IDS_XMLHTTPREQUEST = 1005,
    IDS_DOMACCESS = 1006,
};

void RegisterDemoResources();

// A stream over the resource's bytes, read in place; null when missing or empty.
CefRefPtr<CefStreamReader> OpenResourceStream(int id);
// By its name in the lookup table (exact case); null for any other name.
CefRefPtr<CefStreamReader> OpenNamedResourceStream(const std::string& name);

}  // namespace winkestrix
