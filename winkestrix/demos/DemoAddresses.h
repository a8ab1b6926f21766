#pragma once
// The demonstration addresses: one host of their own (which never resolves) and the
// paths the built-in pages and the generated pages use.

#include <string>

namespace winkestrix {

inline constexpr const char* kDemoHost = "http://demo.morvel.invalid";

inline std::string DemoAddress(const std::string& path) { return kDemoHost + path; }

inline constexpr const char* kRequestPath = "/request";
inline constexpr const char* kDialogsPath = "/dialogs";
inline constexpr const char* kLocalStoragePath = "/localstorage";
inline constexpr const char* kXmlHttpRequestPath = "/xmlhttprequest";
inline constexpr const char* kGetSourcePath = "/getsource";
inline constexpr const char* kGetTextPath = "/gettext";
inline constexpr const char* kPluginInfoPath = "/plugin_info";

}  // namespace winkestrix
