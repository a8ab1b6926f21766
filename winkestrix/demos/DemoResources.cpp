#include "DemoResources.h"

#include "DemoPages.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace winkestrix {
namespace {

// Reads a resource's bytes where they are.
class InPlaceReader : public CefReadHandler {
public:
    InPlaceReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}
    std::size_t Read(void* ptr, std::size_t size, std::size_t n) override
    {
        if (size == 0 || ptr == nullptr)
            return 0;
        const std::size_t items = std::min(n, (m_size - m_offset) / size);
        std::memcpy(ptr, m_data + m_offset, items * size);
        m_offset += items * size;
        return items;
    }
    int Seek(std::int64_t offset, int whence) override
    {
        const std::int64_t base = whence == SEEK_SET   ? 0
                                  : whence == SEEK_CUR ? static_cast<std::int64_t>(m_offset)
                                                       : static_cast<std::int64_t>(m_size);
        if (base + offset < 0 || base + offset > static_cast<std::int64_t>(m_size))
            return -1;
        m_offset = static_cast<std::size_t>(base + offset);
        return 0;
    }
    std::int64_t Tell() override { return static_cast<std::int64_t>(m_offset); }
    int Eof() override { return m_offset >= m_size ? 1 : 0; }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

// The names the built-in pages are found by.
const std::pair<const char*, int> kNamedResources[] = {
    {"binding.html", IDS_BINDING},
    {"dialogs.html", IDS_DIALOGS},
    {"domaccess.html", IDS_DOMACCESS},
    {"localstorage.html", IDS_LOCALSTORAGE},
    {"xmlhttprequest.html", IDS_XMLHTTPREQUEST},
};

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
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(id)),
                                         MAKEINTRESOURCEW(kDemoResourceType));
    if (resource == nullptr)
        return nullptr;
    const HGLOBAL loaded = LoadResource(module, resource);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(loaded));
    const DWORD size = SizeofResource(module, resource);
    if (bytes == nullptr || size == 0)
        return nullptr;
    return CefStreamReader::CreateForHandler(new InPlaceReader(bytes, size));
}

CefRefPtr<CefStreamReader> OpenNamedResourceStream(const std::string& name)
{
    for (const auto& [resourceName, id] : kNamedResources)
        if (name == resourceName)
            return OpenResourceStream(id);
    return nullptr;
}

}  // namespace winkestrix
