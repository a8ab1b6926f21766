/*
 * Turns the process's command line into the library's application and browser settings.
 * ParseProcessCommandLine has to run first: it fills g_commandLine, and both Fill functions return
 * without effect while that is null. One table ties each browser setting to its switch name
 * through a pointer to a member, so FillBrowserSettings and LibrarySettingSwitches walk the same
 * list in the same order. The proxy switches go through ProxyChoice and reach the app only when
 * they make a whole choice.
 */
#include "CommandLineSettings.h"

namespace winkestrix {

CefRefPtr<CefCommandLine> g_commandLine;

namespace {

constexpr const char* kMessageLoopSwitch = "multi-threaded-message-loop";
constexpr const char* kCachePathSwitch = "cache-path";
constexpr const char* kProxyTypeSwitch = "proxy-type";
constexpr const char* kProxyConfigSwitch = "proxy-config";

// One browser setting: a flag set by the presence of its switch, or a text taking its
// value.
struct BrowserSwitch {
    const char* name;
    // Exactly one of flag and text is set and the other is null; FillBrowserSettings tests flag to
    // choose which.
    bool CefBrowserSettings::*flag;
    CefString CefBrowserSettings::*text;
};
constexpr BrowserSwitch Flag(const char* name, bool CefBrowserSettings::*field) { return {name, field, nullptr}; }
constexpr BrowserSwitch Text(const char* name, CefString CefBrowserSettings::*field) { return {name, nullptr, field}; }

// In the order the settings are set.
const BrowserSwitch kBrowserSwitches[] = {
    Flag("remote-fonts-disabled", &CefBrowserSettings::remote_fonts_disabled),
    Text("default-encoding", &CefBrowserSettings::default_encoding),
    Flag("encoding-detector-enabled", &CefBrowserSettings::encoding_detector_enabled),
    Flag("javascript-disabled", &CefBrowserSettings::javascript_disabled),
    Flag("javascript-open-windows-disallowed", &CefBrowserSettings::javascript_open_windows_disallowed),
    Flag("javascript-close-windows-disallowed", &CefBrowserSettings::javascript_close_windows_disallowed),
    Flag("javascript-access-clipboard-disallowed", &CefBrowserSettings::javascript_access_clipboard_disallowed),
    Flag("dom-paste-disabled", &CefBrowserSettings::dom_paste_disabled),
    Flag("caret-browsing-enabled", &CefBrowserSettings::caret_browsing_enabled),
    Flag("java-disabled", &CefBrowserSettings::java_disabled),
    Flag("plugins-disabled", &CefBrowserSettings::plugins_disabled),
    Flag("universal-access-from-file-urls-allowed", &CefBrowserSettings::universal_access_from_file_urls_allowed),
    Flag("file-access-from-file-urls-allowed", &CefBrowserSettings::file_access_from_file_urls_allowed),
    Flag("web-security-disabled", &CefBrowserSettings::web_security_disabled),
    Flag("xss-auditor-enabled", &CefBrowserSettings::xss_auditor_enabled),
    Flag("image-load-disabled", &CefBrowserSettings::image_load_disabled),
    Flag("shrink-standalone-images-to-fit", &CefBrowserSettings::shrink_standalone_images_to_fit),
    Flag("site-specific-quirks-disabled", &CefBrowserSettings::site_specific_quirks_disabled),
    Flag("text-area-resize-disabled", &CefBrowserSettings::text_area_resize_disabled),
    Flag("page-cache-disabled", &CefBrowserSettings::page_cache_disabled),
    Flag("tab-to-links-disabled", &CefBrowserSettings::tab_to_links_disabled),
    Flag("hyperlink-auditing-disabled", &CefBrowserSettings::hyperlink_auditing_disabled),
    Flag("user-style-sheet-enabled", &CefBrowserSettings::user_style_sheet_enabled),
    Text("user-style-sheet-location", &CefBrowserSettings::user_style_sheet_location),
    Flag("author-and-user-styles-disabled", &CefBrowserSettings::author_and_user_styles_disabled),
    Flag("local-storage-disabled", &CefBrowserSettings::local_storage_disabled),
    Flag("databases-disabled", &CefBrowserSettings::databases_disabled),
    Flag("application-cache-disabled", &CefBrowserSettings::application_cache_disabled),
    Flag("webgl-disabled", &CefBrowserSettings::webgl_disabled),
    Flag("accelerated-compositing-disabled", &CefBrowserSettings::accelerated_compositing_disabled),
    Flag("accelerated-layers-disabled", &CefBrowserSettings::accelerated_layers_disabled),
    Flag("accelerated-video-disabled", &CefBrowserSettings::accelerated_video_disabled),
    Flag("accelerated-2d-canvas-disabled", &CefBrowserSettings::accelerated_2d_canvas_disabled),
    Flag("accelerated-painting-enabled", &CefBrowserSettings::accelerated_painting_enabled),
    Flag("accelerated-filters-enabled", &CefBrowserSettings::accelerated_filters_enabled),
    Flag("accelerated-plugins-disabled", &CefBrowserSettings::accelerated_plugins_disabled),
    Flag("developer-tools-disabled", &CefBrowserSettings::developer_tools_disabled),
    Flag("fullscreen-enabled", &CefBrowserSettings::fullscreen_enabled),
};

// The proxy choice the switches make, if any.
bool ProxyChoice(int& type, CefString& config)
{
    // An unknown kind returns false with type and config untouched.
    const std::string kind = g_commandLine->GetSwitchValue(kProxyTypeSwitch).ToString();
    if (kind == "direct") {
        // A direct proxy takes no configuration, so any proxy-config switch is ignored.
        type = CEF_PROXY_TYPE_DIRECT;
        config = CefString();
        return true;
    }
    if (kind != "named" && kind != "pac")
        return false;
    // Named and pac both need a non-empty proxy-config; without it there is no choice.
    config = g_commandLine->GetSwitchValue(kProxyConfigSwitch);
    if (config.empty())
        return false;
    // Example: --proxy-type=pac with --proxy-config=x gives CEF_PROXY_TYPE_PAC_STRING and "x".
    type = kind == "named" ? CEF_PROXY_TYPE_NAMED : CEF_PROXY_TYPE_PAC_STRING;
    return true;
}

}  // namespace

void ParseProcessCommandLine(int, char**)
{
    CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
    // The whole Windows command line, program path included, is parsed as one string.
    commandLine->InitFromString(GetCommandLineW());
    // Stored only after it is filled, so a non-null g_commandLine already holds the switches.
    g_commandLine = commandLine;
}

void FillApplicationSettings(CefSettings& settings, CefRefPtr<BrowserApp> app)
{
    // Without a command line the settings keep whatever the caller put in them.
    if (!g_commandLine)
        return;
    // Only presence counts: --multi-threaded-message-loop=false still sets it true.
    settings.multi_threaded_message_loop = g_commandLine->HasSwitch(kMessageLoopSwitch);
    // Overwrites any earlier cache path; a missing switch gives an empty value.
    settings.cache_path = g_commandLine->GetSwitchValue(kCachePathSwitch);
    // Without proxy-type the app's proxy choice is left alone, and an incomplete choice is dropped
    // as well.
    if (g_commandLine->HasSwitch(kProxyTypeSwitch)) {
        int type = CEF_PROXY_TYPE_DIRECT;
        CefString config;
        if (ProxyChoice(type, config))
            app->SetProxyChoice(type, config);
    }
}

std::vector<std::string> LibrarySettingSwitches()
{
    // The four application switches come first, then the browser table's 38 in order, for 42 names
    // in all.
    std::vector<std::string> names = {kMessageLoopSwitch, kCachePathSwitch, kProxyTypeSwitch, kProxyConfigSwitch};
    for (const BrowserSwitch& browserSwitch : kBrowserSwitches)
        names.push_back(browserSwitch.name);
    return names;
}

void FillBrowserSettings(CefBrowserSettings& settings)
{
    if (!g_commandLine)
        return;
    for (const BrowserSwitch& browserSwitch : kBrowserSwitches) {
        // Every listed field is overwritten: an absent flag switch sets false and an absent text
        // switch sets an empty value, whatever the settings held before.
        if (browserSwitch.flag)
            settings.*browserSwitch.flag = g_commandLine->HasSwitch(browserSwitch.name);
        else
            settings.*browserSwitch.text = g_commandLine->GetSwitchValue(browserSwitch.name);
    }
}

}  // namespace winkestrix
