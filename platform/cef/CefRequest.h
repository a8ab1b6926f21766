/*
 * Value holders for a load. A post data element keeps either a copy of some bytes or a file name,
 * and post data lists elements in the order they were added. A request carries address, method,
 * headers and post data; a response carries a status and a MIME type. All are plain getters and
 * setters, except that the request rewrites its own method when post data is set.
 */
#pragma once
// A request a frame loads: address, method, headers and post data; and the response a
// resource handler describes.

#include "CefBase.h"
#include "CefString.h"

#include <cstdint>
#include <map>
#include <vector>

namespace cef {

enum cef_postdataelement_type_t {
    PDE_TYPE_EMPTY = 0,
    PDE_TYPE_BYTES,
    PDE_TYPE_FILE,
};

class CefPostDataElement : public virtual CefBase {
public:
    static CefRefPtr<CefPostDataElement> Create() { return new CefPostDataElement; }
    void SetToEmpty();
    void SetToFile(const CefString& fileName);
    void SetToBytes(std::size_t size, const void* bytes);
    cef_postdataelement_type_t GetType() const { return m_type; }
    CefString GetFile() const { return m_file; }
    std::size_t GetBytesCount() const { return m_bytes.size(); }
    // Copies at most size bytes; returns how many.
    std::size_t GetBytes(std::size_t size, void* bytes) const;

private:
    // An element starts empty, with no file and no bytes.
    cef_postdataelement_type_t m_type = PDE_TYPE_EMPTY;
    CefString m_file;
    std::vector<unsigned char> m_bytes;
};

class CefPostData : public virtual CefBase {
public:
    using ElementVector = std::vector<CefRefPtr<CefPostDataElement>>;
    static CefRefPtr<CefPostData> Create() { return new CefPostData; }
    std::size_t GetElementCount() const { return m_elements.size(); }
    // Replaces the caller's vector with a copy of the list; the elements themselves are shared
    // reference pointers, so changing one changes it here too.
    void GetElements(ElementVector& elements) const { elements = m_elements; }
    // A null element is refused with false and the list is unchanged; duplicates are kept.
    bool AddElement(CefRefPtr<CefPostDataElement> element);
    bool RemoveElements();

private:
    ElementVector m_elements;
};

class CefRequest : public virtual CefBase {
public:
    // Headers by name.
    using HeaderMap = std::multimap<CefString, CefString>;

    static CefRefPtr<CefRequest> Create() { return new CefRequest; }
    CefString GetURL() const { return m_url; }
    void SetURL(const CefString& url) { m_url = url; }
    // "GET" unless set; "POST" once post data is set.
    CefString GetMethod() const { return m_method; }
    void SetMethod(const CefString& method) { m_method = method; }
    CefRefPtr<CefPostData> GetPostData() const { return m_postData; }
    void SetPostData(CefRefPtr<CefPostData> postData);
    // Copies the whole map out; being a multimap, one name may carry several values.
    void GetHeaderMap(HeaderMap& headers) const { headers = m_headers; }
    void SetHeaderMap(const HeaderMap& headers) { m_headers = headers; }

private:
    CefString m_url;
    // SetMethod stores any text unchecked, so SetPostData rewrites the method only when it is
    // exactly GET.
    CefString m_method = "GET";
    CefRefPtr<CefPostData> m_postData;
    HeaderMap m_headers;
};

class CefResponse : public virtual CefBase {
public:
    static CefRefPtr<CefResponse> Create() { return new CefResponse; }
    int GetStatus() const { return m_status; }
    void SetStatus(int status) { m_status = status; }
    CefString GetMimeType() const { return m_mimeType; }
    void SetMimeType(const CefString& mimeType) { m_mimeType = mimeType; }

private:
    // 0 until a handler sets a status.
    int m_status = 0;
    CefString m_mimeType;
};

}  // namespace cef
