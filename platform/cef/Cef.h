#pragma once
// The whole browser-library layer, for code that calls it as the Windows program does.

#include "CefApp.h"
#include "CefBase.h"
#include "CefBrowser.h"
#include "CefClient.h"
#include "CefCommandLine.h"
#include "CefCookieManager.h"
#include "CefProcessMessage.h"
#include "CefRuntime.h"
#include "CefSettings.h"
#include "CefString.h"
#include "CefTask.h"
#include "CefV8.h"
#include "CefV8Extension.h"
#include "CefValues.h"
