#pragma once
// The browser-library layer, for code that calls it as the Windows program does. The
// Linux form's own additions for headless drivers (CefPage.h, CefScreen.h) are included
// where they are used.

#include "CefAddress.h"
#include "CefApp.h"
#include "CefBase.h"
#include "CefBrowser.h"
#include "CefClient.h"
#include "CefCommandLine.h"
#include "CefCookieManager.h"
#include "CefDownload.h"
#include "CefHandlers.h"
#include "CefProcessMessage.h"
#include "CefRequest.h"
#include "CefResourceHandler.h"
#include "CefRuntime.h"
#include "CefSettings.h"
#include "CefStreamReader.h"
#include "CefString.h"
#include "CefTask.h"
#include "CefV8.h"
#include "CefV8Extension.h"
#include "CefValues.h"
#include "CefVisitors.h"
