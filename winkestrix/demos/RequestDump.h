#pragma once
// The text page that shows a request as the demonstration host received it.

#include "PlatformNames.h"

#include <string>

namespace winkestrix {

// "URL: ", the method, every header, then the post data's elements.
std::string DumpRequest(CefRefPtr<CefRequest> request);

}  // namespace winkestrix
