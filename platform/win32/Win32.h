#pragma once
// The whole Win32 layer, for code that calls Windows as a Windows program does.

#include "CommandLineText.h"
#include "FolderBrowser.h"
#include "LastError.h"
#include "MessageBox.h"
#include "MessageQueue.h"
#include "ProcessExit.h"
#include "ProcessInfo.h"
#include "Resources.h"
#include "ShellExecute.h"
#include "SystemMessages.h"
#include "Threads.h"
#include "VersionCheck.h"
#include "WideText.h"
#include "Win32Types.h"
#include "Window.h"
