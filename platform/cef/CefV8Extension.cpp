/*
 * Registers extensions by matching their script text with regular expressions rather than running
 * it. Each "var name;" names an object to create. Each wrapper of the form obj.method =
 * function(params) { native function N(); return N(args); } becomes a WrapperMethod.
 * InstallExtensions copies the registry under the mutex and, inside the given context, creates the
 * objects on its global and adds one function per wrapper. That function's handler remaps the
 * arguments and forwards the call to the extension's native handler.
 */
#include "CefV8Extension.h"

#include <algorithm>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace cef {
namespace {

struct WrapperMethod {
    std::string object;
    std::string method;
    std::string native;
    // For function(a, b) { native function N(); return N(b, a, c); } the positions are 1, 0, -1.
    std::vector<int> argumentPositions;  // per native argument: the page's parameter, or -1
};

struct Extension {
    std::string name;
    std::vector<std::string> objects;
    std::vector<WrapperMethod> methods;
    CefRefPtr<CefV8Handler> handler;
};

std::mutex g_mutex;
std::vector<Extension> g_extensions;

std::vector<std::string> SplitNames(const std::string& list)
{
    // Identifiers are taken in order, and commas and spaces are skipped; an empty list gives no
    // names.
    static const std::regex name(R"([A-Za-z_$][\w$]*)");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(list.begin(), list.end(), name); it != std::sregex_iterator(); ++it)
        names.push_back(it->str());
    return names;
}

// Serves the page's call of a wrapper: maps the page's arguments onto the native's.
class WrapperHandler : public CefV8Handler {
public:
    WrapperHandler(WrapperMethod method, CefRefPtr<CefV8Handler> native)
        : m_method(std::move(method)), m_native(native)
    {
    }
    bool Execute(const CefString&, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString& exception) override
    {
        CefV8ValueList forwarded;
        // A position of -1, or one past the page's arguments, becomes undefined. With the
        // positions 1, 0, -1 and a single page argument x, the native receives undefined, x,
        // undefined.
        for (int position : m_method.argumentPositions)
            forwarded.push_back(position >= 0 && position < static_cast<int>(arguments.size())
                                    ? arguments[static_cast<std::size_t>(position)]
                                    : CefV8Value::CreateUndefined());
        // The native handler receives the native's name, not the wrapper method's name.
        return m_native->Execute(m_method.native, object, forwarded, retval, exception);
    }

private:
    WrapperMethod m_method;
    CefRefPtr<CefV8Handler> m_native;
};

}  // namespace

bool CefRegisterExtension(const CefString& extensionName, const CefString& javascriptCode,
                          CefRefPtr<CefV8Handler> handler)
{
    // Only a bare declaration such as "var app;" matches; a var with an initialiser is not picked
    // up.
    static const std::regex declared(R"(\bvar\s+([A-Za-z_$][\w$]*)\s*;)");
    static const std::regex wrapper(
        R"(([A-Za-z_$][\w$]*)\.([A-Za-z_$][\w$]*)\s*=\s*function\s*\(([^)]*)\)\s*\{\s*native\s+function\s+([A-Za-z_$][\w$]*)\s*\(\s*\)\s*;\s*return\s+([A-Za-z_$][\w$]*)\s*\(([^)]*)\)\s*;\s*\})");
    if (!handler)
        return false;
    Extension extension;
    extension.name = extensionName.ToString();
    extension.handler = handler;
    const std::string code = javascriptCode.ToString();
    for (auto it = std::sregex_iterator(code.begin(), code.end(), declared); it != std::sregex_iterator(); ++it)
        extension.objects.push_back((*it)[1]);
    for (auto it = std::sregex_iterator(code.begin(), code.end(), wrapper); it != std::sregex_iterator(); ++it) {
        const std::smatch& match = *it;
        // The sub-matches are compared as text: the wrapper must return a call to the very native
        // it declares.
        if (match[4] != match[5])
            continue;  // calls something other than the native it declares
        WrapperMethod method;
        method.object = match[1];
        method.method = match[2];
        method.native = match[4];
        const auto parameters = SplitNames(match[3]);
        for (const auto& argument : SplitNames(match[6])) {
            const auto found = std::find(parameters.begin(), parameters.end(), argument);
            method.argumentPositions.push_back(found == parameters.end() ? -1
                                                                         : static_cast<int>(found - parameters.begin()));
        }
        extension.methods.push_back(method);
    }
    // Without at least one wrapper the extension is refused, even if it declares objects.
    if (extension.methods.empty())
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    // The name check and the insert happen under one lock, so two registrations with the same name
    // cannot both succeed; the first one is kept.
    for (const auto& existing : g_extensions)
        if (existing.name == extension.name)
            return false;
    g_extensions.push_back(extension);
    return true;
}

namespace detail {

void InstallExtensions(CefRefPtr<CefV8Context> context)
{
    std::vector<Extension> extensions;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Working on a copy keeps the mutex free while objects and functions are built, and a
        // registration made meanwhile does not affect this install.
        extensions = g_extensions;
    }
    // An invalidated context refuses Enter, so nothing is installed. While entered, CreateFunction
    // binds each new function to this context.
    if (!context->Enter())
        return;
    CefRefPtr<CefV8Value> global = context->GetGlobal();
    for (const auto& extension : extensions) {
        for (const auto& name : extension.objects)
            if (!global->GetValue(name)->IsObject())
                global->SetValue(name, CefV8Value::CreateObject());
        for (const auto& method : extension.methods) {
            CefRefPtr<CefV8Value> object = global->GetValue(method.object);
            // The wrapper's object is created even when no var declared it.
            if (!object->IsObject()) {
                object = CefV8Value::CreateObject();
                global->SetValue(method.object, object);
            }
            // A later wrapper with the same object and method name overwrites the earlier one.
            object->SetValue(method.method,
                             CefV8Value::CreateFunction(method.method, new WrapperHandler(method, extension.handler)));
        }
    }
    context->Exit();
}

void ForgetExtensions()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Functions already installed keep working, because each WrapperHandler holds its own
    // reference to the native handler.
    g_extensions.clear();
}

}  // namespace detail
}  // namespace cef
