/*
 * Plain settings holders, read at start-up and for each browser. Every member defaults to false,
 * empty or null, so a default-constructed value asks for nothing special.
 */
#pragma once
// Start-up arguments and settings of the library, and the settings of one browser.

#include "CefString.h"
#include "Win32Types.h"

namespace cef {

struct CefMainArgs {
    CefMainArgs() = default;
    // Explicit, so a bare instance handle never turns into start-up arguments implicitly.
    explicit CefMainArgs(win32::HINSTANCE instance) : instance(instance) {}
    win32::HINSTANCE instance = nullptr;
};

struct CefSettings {
    // False: the thread calling CefInitialize becomes the UI thread and must run
    // CefRunMessageLoop. True: the UI thread gets a thread of its own and the caller keeps its own
    // loop.
    bool multi_threaded_message_loop = false;
    // CefInitialize logs this together with log_file and the loop choice.
    CefString cache_path;
    // Where the library writes its log; nothing is written while it is empty.
    CefString log_file;
};

// Every flag defaults to false whatever its wording, so features named "disabled" start on and
// those named "enabled" start off.
struct CefBrowserSettings {
    bool remote_fonts_disabled = false;
    CefString default_encoding;
    bool encoding_detector_enabled = false;
    bool javascript_disabled = false;
    bool javascript_open_windows_disallowed = false;
    bool javascript_close_windows_disallowed = false;
    bool javascript_access_clipboard_disallowed = false;
    bool dom_paste_disabled = false;
    bool caret_browsing_enabled = false;
    bool java_disabled = false;
    bool plugins_disabled = false;
    bool universal_access_from_file_urls_allowed = false;
    bool file_access_from_file_urls_allowed = false;
    bool web_security_disabled = false;
    bool xss_auditor_enabled = false;
    bool image_load_disabled = false;
    bool shrink_standalone_images_to_fit = false;
    bool site_specific_quirks_disabled = false;
    bool text_area_resize_disabled = false;
    bool page_cache_disabled = false;
    bool tab_to_links_disabled = false;
    bool hyperlink_auditing_disabled = false;
    bool user_style_sheet_enabled = false;
    CefString user_style_sheet_location;
    bool author_and_user_styles_disabled = false;
    bool local_storage_disabled = false;
    bool databases_disabled = false;
    bool application_cache_disabled = false;
    bool webgl_disabled = false;
    bool accelerated_compositing_disabled = false;
    bool accelerated_layers_disabled = false;
    bool accelerated_video_disabled = false;
    bool accelerated_2d_canvas_disabled = false;
    bool accelerated_painting_enabled = false;
    bool accelerated_filters_enabled = false;
    bool accelerated_plugins_disabled = false;
    bool developer_tools_disabled = false;
    bool fullscreen_enabled = false;
};

}  // namespace cef
