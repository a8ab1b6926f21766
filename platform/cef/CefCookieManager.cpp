/*
 * Keeps one process-wide cookie manager whose list of schemes is replaced and read whole under its
 * own mutex.
 */
#include "CefCookieManager.h"

namespace cef {

CefRefPtr<CefCookieManager> CefCookieManager::GetGlobalManager()
{
    // The function-local static is built once on first call, thread-safely, and shared by every
    // later call.
    static CefRefPtr<CefCookieManager> manager = new CefCookieManager;
    return manager;
}

void CefCookieManager::SetSupportedSchemes(const std::vector<CefString>& schemes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_schemes = schemes;
}

std::vector<CefString> CefCookieManager::GetSupportedSchemes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_schemes;
}

}  // namespace cef
