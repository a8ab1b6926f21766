/*
 * Implements the three natives behind the page's app object in the renderer. Execute first asks
 * the BrowserApp whether the calling frame shows the program's page. If it does not, the call is
 * logged and throws the refusal text. Otherwise the call is dispatched by function name:
 * sendMessage builds a process message for the browser process, and the two callback natives add
 * or drop a page callback that the BrowserApp keeps under the message name and browser identifier.
 * A call whose arguments do not fit throws the invalid-arguments text.
 */
#include "AppExtensionHandler.h"

#include "BridgeNames.h"
#include "ListConversion.h"
#include "ProgramState.h"

#include <utility>

namespace winkestrix {
namespace {

// Sends a message named by the first argument, with the second argument's elements as its
// arguments. It returns false when there are not one or two arguments, when the first is not a
// string, or when the name is empty. A second argument that is not an array is dropped, and the
// message goes without arguments.
bool SendMessage(CefRefPtr<CefBrowser> browser, const CefV8ValueList& arguments)
{
    if ((arguments.size() != 1 && arguments.size() != 2) || !arguments[0]->IsString())
        return false;
    CefString name = arguments[0]->GetStringValue();
    if (name.empty())
        return false;
    // Handed over: a long name is held by the message alone.
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(std::move(name));
    if (arguments.size() == 2 && arguments[1]->IsArray())
        CopyV8ArrayToList(arguments[1], message->GetArgumentList());
    browser->SendProcessMessage(PID_BROWSER, message);
    return true;
}

// A frame that does not show the program's page may have been put there by anyone: its
// calls are refused, and logged as the browser side logs the messages it refuses.
void LogRefusedCall(const std::string& function, const CefV8ValueList& arguments, CefRefPtr<CefBrowser> browser,
                    CefRefPtr<CefFrame> frame)
{
    // Maps each native to the word the log uses, and an unknown name is logged as itself. For
    // example, sendMessage("save", ...) from a foreign frame in browser 3 logs "refused message
    // save from browser 3 showing " followed by the frame's address.
    const std::string what = function == "sendMessage"             ? "message"
                             : function == "setMessageCallback"    ? "callback"
                             : function == "removeMessageCallback" ? "callback removal"
                                                                   : function;
    // The first argument goes into the line only when it is a string, with a leading space;
    // otherwise nothing is added.
    const std::string name =
        !arguments.empty() && arguments[0]->IsString() ? " " + arguments[0]->GetStringValue().ToString() : "";
    // Without a frame, the address part of the line is empty.
    LogLine("refused " + what + name + " from browser " + std::to_string(browser->GetIdentifier()) + " showing " +
            (frame ? frame->GetURL().ToString() : std::string()));
}

}  // namespace

bool AppExtensionHandler::Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                                  CefRefPtr<CefV8Value>& retval, CefString& exception)
{
    // The current context supplies both the browser and the calling frame. With no context or no
    // browser, none of the branches below runs, so the call ends with the invalid-arguments
    // exception.
    CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
    CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
    const std::string function = name.ToString();
    // The frame is checked before any argument, so a foreign frame gets the refusal even when its
    // arguments are wrong.
    if (browser && !m_app->ShowsOwnPage(context->GetFrame())) {
        LogRefusedCall(function, arguments, browser, context->GetFrame());
        exception = kRefusedFrame;
        // Returning true with the exception text set makes the call throw in the page instead of
        // returning a value.
        return true;
    }
    bool accepted = false;
    if (browser && function == "sendMessage") {
        accepted = SendMessage(browser, arguments);
    } else if (browser && function == "setMessageCallback") {
        // Registering needs exactly a name string and a function. The current context is passed
        // along so that the BrowserApp can drop the callback when that context is released.
        accepted = arguments.size() == 2 && arguments[0]->IsString() && arguments[1]->IsFunction();
        if (accepted)
            m_app->AddPageCallback(arguments[0]->GetStringValue().ToString(), browser->GetIdentifier(), context,
                                   arguments[1]);
    } else if (browser && function == "removeMessageCallback") {
        // The page gets true back only when a registration for this name in this browser existed
        // and was removed.
        accepted = arguments.size() == 1 && arguments[0]->IsString();
        if (accepted)
            retval = CefV8Value::CreateBool(
                m_app->RemovePageCallback(arguments[0]->GetStringValue().ToString(), browser->GetIdentifier()));
    }
    // An unknown function name also ends here.
    if (!accepted)
        exception = kInvalidArguments;
    return true;
}

}  // namespace winkestrix
