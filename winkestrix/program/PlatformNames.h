#pragma once
// winkestrix calls the browser library and Windows by their own names.

#include "Cef.h"
#include "Win32.h"

namespace winkestrix {
using namespace cef;
using namespace win32;
}  // namespace winkestrix
