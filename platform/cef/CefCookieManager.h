#pragma once
// The global cookie manager: which schemes may keep cookies.

#include "CefBase.h"
#include "CefString.h"

#include <mutex>
#include <vector>

namespace cef {

class CefCookieManager : public virtual CefBase {
public:
    static CefRefPtr<CefCookieManager> GetGlobalManager();
    void SetSupportedSchemes(const std::vector<CefString>& schemes);
    std::vector<CefString> GetSupportedSchemes() const;

private:
    mutable std::mutex m_mutex;
    std::vector<CefString> m_schemes;
};

}  // namespace cef
