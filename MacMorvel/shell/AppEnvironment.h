#pragma once
// What the application object and the main nib give the application delegate: the
// run loop, the bundle, the window and its controls, the web view, the panels and
// services. The headless program fills it with the stand-ins; tests with doubles.

#include <functional>
#include <memory>
#include <string>

#include "BackgroundThreads.h"
#include "Bundle.h"
#include "Controls.h"
#include "FeedFetcher.h"
#include "MainLoop.h"
#include "OpenPanel.h"
#include "UiSink.h"
#include "WebView.h"
#include "Workspace.h"

class ProcessPipe;

struct AppEnvironment {
    cocoa::MainLoop& loop;
    cocoa::BackgroundThreads& threads;
    const cocoa::Bundle& bundle;
    cocoa::UiSink& ui;
    cocoa::PanelAnswers& panelAnswers;
    cocoa::Workspace& workspace;
    cocoa::FeedFetcher& feedFetcher;
    cocoa::WebView& webview;
    cocoa::Window& window;
    cocoa::TextField& startupLabel;
    cocoa::MenuItem& menuAbout;
    cocoa::MenuItem& menuHide;
    cocoa::MenuItem& menuHideOthers;
    cocoa::MenuItem& menuShowAll;
    cocoa::MenuItem& menuQuit;
    // The backend channel, not yet opened.
    std::function<std::unique_ptr<ProcessPipe>()> makeChannel;
    // Sends standard error to the file (appending); false with the reason.
    std::function<bool(const std::string& path, std::string& error)> redirectStandardError;
    // Ends the process at once with that status.
    std::function<void(int status)> exitProcess;
};
