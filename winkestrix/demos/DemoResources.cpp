/*
 * Registers the demonstration pages and pictures as raw resources of one type, and opens them
 * again as streams, by number or by a file name. The streams read the resource bytes where they
 * lie.
 */
#include "DemoResources.h"

#include "DemoPages.h"

#include <cstring>
#include <utility>

namespace winkestrix {
namespace {

// The names the built-in pages are found by.
const std::pair<const char*, int> kNamedResources[] = {
    {"binding.html", IDS_BINDING},
    {"dialogs.html", IDS_DIALOGS},
    {"domaccess.html", IDS_DOMACCESS},
    {"localstorage.html", IDS_LOCALSTORAGE},
    {"xmlhttprequest.html", IDS_XMLHTTPREQUEST},
};

// strlen leaves the terminating zero out of the registered bytes, so a page ends with its last
// character.
void RegisterPage(WORD id, const char* text) { RegisterRawResource(kDemoResourceType, id, text, std::strlen(text)); }

}  // namespace

void RegisterDemoResources()
{
    RegisterPage(IDS_BINDING, demo::kBindingPage);
    RegisterPage(IDS_DIALOGS, demo::kDialogsPage);
    RegisterRawResource(kDemoResourceType, IDS_LOGO, demo::kLogoImage, demo::kLogoImageSize);
    RegisterRawResource(kDemoResourceType, IDS_BADGE, demo::kBadgeImage, demo::kBadgeImageSize);
    RegisterPage(IDS_LOCALSTORAGE, demo::kLocalStoragePage);
    RegisterPage(IDS_XMLHTTPREQUEST, demo::kXmlHttpRequestPage);
    RegisterPage(IDS_DOMACCESS, demo::kDomAccessPage);
}

CefRefPtr<CefStreamReader> OpenResourceStream(int id)
{
    // The resources are looked up in the program's own module.
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(id)),
                                         MAKEINTRESOURCEW(kDemoResourceType));
    if (resource == nullptr)
        return nullptr;
    const HGLOBAL loaded = LoadResource(module, resource);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(loaded));
    const DWORD size = SizeofResource(module, resource);
    // A missing, unloadable or zero-length resource gives null rather than an empty stream.
    if (bytes == nullptr || size == 0)
        return nullptr;
    // Read in place: the resource's bytes live as long as the program.
    return CefStreamReader::CreateForHandler(new CefByteReadHandler(bytes, size, nullptr));
}

CefRefPtr<CefStreamReader> OpenNamedResourceStream(const std::string& name)
{
    // Only the five pages are found by name; the two pictures can be opened only by number.
    for (const auto& [resourceName, id] : kNamedResources)
        if (name == resourceName)
            return OpenResourceStream(id);
    return nullptr;
}

}  // namespace winkestrix
