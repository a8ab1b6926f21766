#pragma once
// Visitors the library calls back with a frame's source or text and with the plug-ins.

#include "CefBase.h"
#include "CefString.h"

namespace cef {

class CefStringVisitor : public virtual CefBase {
public:
    virtual void Visit(const CefString& text) = 0;
};

class CefWebPluginInfo : public virtual CefBase {
public:
    CefWebPluginInfo(const CefString& name, const CefString& path, const CefString& version,
                     const CefString& description)
        : m_name(name), m_path(path), m_version(version), m_description(description)
    {
    }
    CefString GetName() const { return m_name; }
    CefString GetPath() const { return m_path; }
    CefString GetVersion() const { return m_version; }
    CefString GetDescription() const { return m_description; }

private:
    CefString m_name, m_path, m_version, m_description;
};

class CefWebPluginInfoVisitor : public virtual CefBase {
public:
    // False stops the visit.
    virtual bool Visit(CefRefPtr<CefWebPluginInfo> info, int count, int total) = 0;
};

// Visits the plug-ins on the UI thread, then lets the visitor go. No plug-ins are
// installed here, so the visitor is only let go.
void CefVisitWebPluginInfo(CefRefPtr<CefWebPluginInfoVisitor> visitor);

}  // namespace cef
