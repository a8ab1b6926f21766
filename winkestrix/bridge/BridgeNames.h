#pragma once
// Names the page bridge and the browser side agree on.

namespace winkestrix {

inline constexpr const char* kAppExtensionName = "v8/app";
inline constexpr const char* kInvalidArguments = "Invalid method arguments";
// What a frame that does not show the program's page gets for any call of app.
inline constexpr const char* kRefusedFrame = "Refused: this frame does not show the program's page";
// A browser-side message under this prefix asks the renderer to echo its one string
// back under the rest of the name.
inline constexpr const char* kReflectPrefix = "reflect_";
inline constexpr const char* kFocusedNodeChanged = "ClientRenderer.FocusedNodeChanged";

// The page's app object: three functions forwarding to the handler's natives.
inline constexpr const char* kAppExtensionScript =
    "var app;if (!app)  app = {};(function() {  app.sendMessage = function(name, arguments) {    native function "
    "sendMessage();    return sendMessage(name, arguments);  };  app.setMessageCallback = function(name, callback) "
    "{    native function setMessageCallback();    return setMessageCallback(name, callback);  };  "
    "app.removeMessageCallback = function(name) {    native function removeMessageCallback();    return "
    "removeMessageCallback(name);  };})();";

}  // namespace winkestrix
