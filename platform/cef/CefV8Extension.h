#pragma once
// Script extensions: code that every new context of the renderer runs before the page,
// with native functions served by a handler. The model reads the extension's code for
// the statements it understands:
//   var OBJ; / if (!OBJ) OBJ = {};            a global object, an existing one kept
//   OBJ.M = function(P...) { native function N(); return N(A...); };
// and gives OBJ a function M that calls the handler's native N with the arguments A, each
// the page's argument at the position of that parameter (undefined when not given), as
// the engine would. A page call thus reaches only the natives the code declares.

#include "CefBase.h"
#include "CefString.h"
#include "CefV8.h"

namespace cef {

// False for a name already registered or code in which no native function is declared.
bool CefRegisterExtension(const CefString& extensionName, const CefString& javascriptCode,
                          CefRefPtr<CefV8Handler> handler);

namespace detail {
// Runs every registered extension in a new context.
void InstallExtensions(CefRefPtr<CefV8Context> context);
// The renderer side shuts down.
void ForgetExtensions();
}  // namespace detail

}  // namespace cef
