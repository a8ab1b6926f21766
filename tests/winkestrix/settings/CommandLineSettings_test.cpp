/*
 * Tests how the process command line fills CEF application settings, the proxy choice BrowserApp
 * gives, and CEF browser settings. StartWith installs an argument list and parses it into
 * g_commandLine, which every fill call then reads and which TearDown resets after each test.
 * AllFields maps every browser switch to a reader of its CefBrowserSettings member, so one test
 * can check that each switch sets its own field and no other. Proxy answers are read back through
 * GetProxyForUrl after FillApplicationSettings has been given the app.
 */
#include "CommandLineSettings.h"
#include "ProgramSettings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace winkestrix;

namespace {

// Starts the program with these arguments after its name.
void StartWith(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "/opt/Morvel/winkestrix");
    SetProcessArguments(arguments);
    // No argc or argv is passed, so the parse takes the list given to SetProcessArguments; the
    // quoting test below shows that list travels through a single joined command line.
    ParseProcessCommandLine(0, nullptr);
}

// Asks the app which proxy it would use for url; a type and list left untouched keep their default
// values.
CefProxyInfo ProxyFor(CefRefPtr<BrowserApp> app, const std::string& url)
{
    CefProxyInfo info;
    app->GetProxyForUrl(url, info);
    return info;
}

// Every browser setting by the name of its switch, read back from the settings.
struct Field {
    std::string switchName;
    // For a flag, the member's value; for a text field, true only when it holds "v-" plus the
    // switch name, the value the per-switch test passes.
    std::function<bool(const CefBrowserSettings&)> isSet;
    // True when the switch takes a value after "=", false for a bare flag.
    bool text;
};

#define MORVEL_FLAG(name, member) Field{name, [](const CefBrowserSettings& s) { return s.member; }, false}
// name must be a string literal, so "v-" name joins at compile time, e.g. "v-default-encoding".
#define MORVEL_TEXT(name, member) Field{name, [](const CefBrowserSettings& s) { return s.member.ToString() == "v-" name; }, true}

const std::vector<Field>& AllFields()
{
    // Built once; the first test counts 36 flags and 2 text fields, so adding an entry means
    // updating those counts.
    static const std::vector<Field> fields = {
        MORVEL_FLAG("remote-fonts-disabled", remote_fonts_disabled),
        MORVEL_TEXT("default-encoding", default_encoding),
        MORVEL_FLAG("encoding-detector-enabled", encoding_detector_enabled),
        MORVEL_FLAG("javascript-disabled", javascript_disabled),
        MORVEL_FLAG("javascript-open-windows-disallowed", javascript_open_windows_disallowed),
        MORVEL_FLAG("javascript-close-windows-disallowed", javascript_close_windows_disallowed),
        MORVEL_FLAG("javascript-access-clipboard-disallowed", javascript_access_clipboard_disallowed),
        MORVEL_FLAG("dom-paste-disabled", dom_paste_disabled),
        MORVEL_FLAG("caret-browsing-enabled", caret_browsing_enabled),
        MORVEL_FLAG("java-disabled", java_disabled),
        MORVEL_FLAG("plugins-disabled", plugins_disabled),
        MORVEL_FLAG("universal-access-from-file-urls-allowed", universal_access_from_file_urls_allowed),
        MORVEL_FLAG("file-access-from-file-urls-allowed", file_access_from_file_urls_allowed),
        MORVEL_FLAG("web-security-disabled", web_security_disabled),
        MORVEL_FLAG("xss-auditor-enabled", xss_auditor_enabled),
        MORVEL_FLAG("image-load-disabled", image_load_disabled),
        MORVEL_FLAG("shrink-standalone-images-to-fit", shrink_standalone_images_to_fit),
        MORVEL_FLAG("site-specific-quirks-disabled", site_specific_quirks_disabled),
        MORVEL_FLAG("text-area-resize-disabled", text_area_resize_disabled),
        MORVEL_FLAG("page-cache-disabled", page_cache_disabled),
        MORVEL_FLAG("tab-to-links-disabled", tab_to_links_disabled),
        MORVEL_FLAG("hyperlink-auditing-disabled", hyperlink_auditing_disabled),
        MORVEL_FLAG("user-style-sheet-enabled", user_style_sheet_enabled),
        MORVEL_TEXT("user-style-sheet-location", user_style_sheet_location),
        MORVEL_FLAG("author-and-user-styles-disabled", author_and_user_styles_disabled),
        MORVEL_FLAG("local-storage-disabled", local_storage_disabled),
        MORVEL_FLAG("databases-disabled", databases_disabled),
        MORVEL_FLAG("application-cache-disabled", application_cache_disabled),
        MORVEL_FLAG("webgl-disabled", webgl_disabled),
        MORVEL_FLAG("accelerated-compositing-disabled", accelerated_compositing_disabled),
        MORVEL_FLAG("accelerated-layers-disabled", accelerated_layers_disabled),
        MORVEL_FLAG("accelerated-video-disabled", accelerated_video_disabled),
        MORVEL_FLAG("accelerated-2d-canvas-disabled", accelerated_2d_canvas_disabled),
        MORVEL_FLAG("accelerated-painting-enabled", accelerated_painting_enabled),
        MORVEL_FLAG("accelerated-filters-enabled", accelerated_filters_enabled),
        MORVEL_FLAG("accelerated-plugins-disabled", accelerated_plugins_disabled),
        MORVEL_FLAG("developer-tools-disabled", developer_tools_disabled),
        MORVEL_FLAG("fullscreen-enabled", fullscreen_enabled),
    };
    return fields;
}

class SettingsTest : public ::testing::Test {
protected:
    // Without this, a later test would read the command line parsed by an earlier one.
    void TearDown() override { g_commandLine = nullptr; }
};

TEST_F(SettingsTest, WithoutSwitchesEverythingIsOffDirectAndEmpty)
{
    StartWith({});
    CefRefPtr<BrowserApp> app = new BrowserApp;
    CefSettings settings;
    // Filled in beforehand to see what filling overwrites: the loop flag and cache path are reset,
    // while log_file, which no switch sets, stays "kept".
    settings.multi_threaded_message_loop = true;
    settings.cache_path = "stale";
    settings.log_file = "kept";
    FillApplicationSettings(settings, app);
    EXPECT_FALSE(settings.multi_threaded_message_loop);
    EXPECT_TRUE(settings.cache_path.empty());
    EXPECT_EQ(settings.log_file.ToString(), "kept");
    // An outside https address, a file address and a private address all go direct when no proxy
    // switch is given.
    for (const char* url : {"https://www.facebook.com/dialog/oauth", "file:///C:/index.html", "http://10.0.0.1/"}) {
        const CefProxyInfo info = ProxyFor(app, url);
        EXPECT_EQ(info.proxyType, CEF_PROXY_TYPE_DIRECT) << url;
        EXPECT_TRUE(info.proxyList.empty()) << url;
    }

    CefBrowserSettings browser;  // set before: filling clears it
    browser.javascript_disabled = true;
    browser.default_encoding = "latin1";
    FillBrowserSettings(browser);
    // Counting by kind checks the table's size as well as each field.
    int flags = 0, texts = 0;
    for (const Field& field : AllFields()) {
        (field.text ? texts : flags)++;
        EXPECT_FALSE(field.isSet(browser)) << field.switchName;
    }
    EXPECT_EQ(flags, 36);
    EXPECT_EQ(texts, 2);
    EXPECT_TRUE(browser.default_encoding.empty());
    EXPECT_TRUE(browser.user_style_sheet_location.empty());
}

TEST_F(SettingsTest, EachBrowserSwitchSetsExactlyItsOwnField)
{
    for (const Field& given : AllFields()) {
        // E.g. a text switch becomes "--default-encoding=v-default-encoding"; a flag is passed
        // bare.
        StartWith({given.text ? "--" + given.switchName + "=v-" + given.switchName : "--" + given.switchName});
        CefBrowserSettings browser;
        FillBrowserSettings(browser);
        // Each pass restarts with a single switch; fields are matched by address, so only the
        // given entry may read as set.
        for (const Field& field : AllFields())
            EXPECT_EQ(field.isSet(browser), &field == &given) << "--" << given.switchName << " and " << field.switchName;
    }
}

TEST_F(SettingsTest, TheProxySwitchesMakeAChoiceOnlyWhenComplete)
{
    struct Case {
        std::vector<std::string> switches;
        cef_proxy_type_t type;
        std::string list;
    };
    // A proxy is chosen only for lower-case "named" or "pac" together with a non-empty config:
    // "NAMED", "socks", a config alone or "direct" with a config all stay direct. For pac, the
    // config text is used as the PAC script string.
    const Case cases[] = {
        {{"--proxy-type=direct"}, CEF_PROXY_TYPE_DIRECT, ""},
        {{"--proxy-type=direct", "--proxy-config=proxy:8080"}, CEF_PROXY_TYPE_DIRECT, ""},
        {{"--proxy-type=named"}, CEF_PROXY_TYPE_DIRECT, ""},
        {{"--proxy-type=pac", "--proxy-config="}, CEF_PROXY_TYPE_DIRECT, ""},
        {{"--proxy-type=NAMED", "--proxy-config=proxy:8080"}, CEF_PROXY_TYPE_DIRECT, ""},
        {{"--proxy-type=socks", "--proxy-config=proxy:8080"}, CEF_PROXY_TYPE_DIRECT, ""},
        {{"--proxy-config=proxy:8080"}, CEF_PROXY_TYPE_DIRECT, ""},
        {{"--proxy-type=named", "--proxy-config=http=proxy:8080;https=proxy:8443"}, CEF_PROXY_TYPE_NAMED,
         "http=proxy:8080;https=proxy:8443"},
        {{"--proxy-type=pac", "--proxy-config=function FindProxyForURL(u, h) { return \"DIRECT\"; }"},
         CEF_PROXY_TYPE_PAC_STRING, "function FindProxyForURL(u, h) { return \"DIRECT\"; }"},
    };
    for (const auto& c : cases) {
        StartWith(c.switches);
        CefRefPtr<BrowserApp> app = new BrowserApp;
        CefSettings settings;
        FillApplicationSettings(settings, app);
        // Local addresses get the same choice as outside ones.
        for (const char* url : {"https://www.dropbox.com/", "http://localhost:8000/x"}) {
            const CefProxyInfo info = ProxyFor(app, url);
            EXPECT_EQ(info.proxyType, c.type) << c.switches[0] << " " << url;
            EXPECT_EQ(info.proxyList.ToString(), c.list) << c.switches[0];
        }
    }
}

TEST_F(SettingsTest, ValuesKeepBlanksQuotesAndBackslashesThroughTheCommandLine)
{
    // Blanks, embedded quotes and a trailing backslash are the cases Windows command-line quoting
    // has to escape; the path must come back byte for byte.
    const std::string cache = "C:\\Users\\a b\\\"quoted\" \\cache\\";
    StartWith({"--multi-threaded-message-loop", "--cache-path=" + cache,
               "--user-style-sheet-location=data:text/css,body { font: \"x\" }"});
    // A backslash before a quote in the joined line shows the embedded quote was escaped.
    EXPECT_NE(std::wstring(GetCommandLineW()).find(L"\\\""), std::wstring::npos) << "quoted on the way";
    CefRefPtr<BrowserApp> app = new BrowserApp;
    CefSettings settings;
    FillApplicationSettings(settings, app);
    EXPECT_TRUE(settings.multi_threaded_message_loop);
    EXPECT_EQ(settings.cache_path.ToString(), cache);
    CefBrowserSettings browser;
    FillBrowserSettings(browser);
    EXPECT_EQ(browser.user_style_sheet_location.ToString(), "data:text/css,body { font: \"x\" }");
}

TEST_F(SettingsTest, WithoutTheCommandLineNothingIsTouched)
{
    // As if the command line was never parsed: both fill calls must leave every value as it was.
    g_commandLine = nullptr;
    CefRefPtr<BrowserApp> app = new BrowserApp;
    CefSettings settings;
    settings.cache_path = "kept";
    settings.multi_threaded_message_loop = true;
    FillApplicationSettings(settings, app);
    EXPECT_EQ(settings.cache_path.ToString(), "kept");
    EXPECT_TRUE(settings.multi_threaded_message_loop);
    CefBrowserSettings browser;
    browser.webgl_disabled = true;
    FillBrowserSettings(browser);
    EXPECT_TRUE(browser.webgl_disabled);
}

TEST_F(SettingsTest, ClientIdsComeFromTheirSwitchesElseTheConfiguredDefaults)
{
    StartWith({});
    // The defaults are read with no switches and checked only by shape: 15 digits, 15 characters,
    // and a '-' at index 12 with the usual client id suffix.
    const std::string facebookDefault = SettingValue(kFacebookAppIdSetting);
    const std::string dropboxDefault = SettingValue(kDropboxAppKeySetting);
    const std::string googleDefault = SettingValue(kGoogleClientIdSetting);
    EXPECT_EQ(facebookDefault.size(), 15u);
    EXPECT_EQ(facebookDefault.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(dropboxDefault.size(), 15u);
    EXPECT_EQ(googleDefault.find('-'), 12u);
    EXPECT_NE(googleDefault.find(".apps.googleusercontent.com"), std::string::npos);

    // Switch values replace the defaults, except an empty one.
    StartWith({"--facebook-app-id=123456789012345", "--dropbox-app-key=", "--google-client-id=1-x.example"});
    EXPECT_EQ(SettingValue(kFacebookAppIdSetting), "123456789012345");
    EXPECT_EQ(SettingValue(kDropboxAppKeySetting), dropboxDefault) << "an empty value keeps the default";
    EXPECT_EQ(SettingValue(kGoogleClientIdSetting), "1-x.example");
    // A name with no setting gives empty text.
    EXPECT_EQ(SettingValue("no-such-setting"), "");
}

}  // namespace
