#pragma once
// A download as its handler sees it, and the callbacks that continue or cancel it.

#include "CefBase.h"
#include "CefString.h"

#include <cstdint>

namespace cef {

class CefDownloadItem : public virtual CefBase {
public:
    CefDownloadItem(std::uint32_t id, const CefString& url, const CefString& suggestedName, std::int64_t totalBytes)
        : m_id(id), m_url(url), m_suggestedName(suggestedName), m_totalBytes(totalBytes)
    {
    }
    bool IsValid() const { return true; }
    bool IsInProgress() const { return !m_complete && !m_canceled; }
    bool IsComplete() const { return m_complete; }
    bool IsCanceled() const { return m_canceled; }
    std::int64_t GetTotalBytes() const { return m_totalBytes; }
    std::int64_t GetReceivedBytes() const { return m_receivedBytes; }
    int GetPercentComplete() const
    {
        return m_totalBytes > 0 ? static_cast<int>(m_receivedBytes * 100 / m_totalBytes) : (m_complete ? 100 : -1);
    }
    CefString GetFullPath() const { return m_fullPath; }
    std::uint32_t GetId() const { return m_id; }
    CefString GetURL() const { return m_url; }
    CefString GetSuggestedFileName() const { return m_suggestedName; }

    // The library's own bookkeeping.
    void Completed(const CefString& fullPath, std::int64_t received)
    {
        m_fullPath = fullPath;
        m_receivedBytes = received;
        m_complete = true;
    }
    void Canceled() { m_canceled = true; }

private:
    std::uint32_t m_id;
    CefString m_url;
    CefString m_suggestedName;
    std::int64_t m_totalBytes;
    std::int64_t m_receivedBytes = 0;
    CefString m_fullPath;
    bool m_complete = false;
    bool m_canceled = false;
};

class CefBeforeDownloadCallback : public virtual CefBase {
public:
    // The download goes on to the path; with the dialog the user confirms or changes it.
    virtual void Continue(const CefString& downloadPath, bool showDialog) = 0;
};

class CefDownloadItemCallback : public virtual CefBase {
public:
    virtual void Cancel() = 0;
};

}  // namespace cef
