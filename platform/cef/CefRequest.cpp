/*
 * Fills post data elements, post data and requests. Each setter first resets the element, so it
 * holds either a file or bytes, never both. Setting post data turns a GET request into POST.
 */
#include "CefRequest.h"

#include <algorithm>
#include <cstring>

namespace cef {

void CefPostDataElement::SetToEmpty()
{
    m_type = PDE_TYPE_EMPTY;
    m_file.clear();
    m_bytes.clear();
}

void CefPostDataElement::SetToFile(const CefString& fileName)
{
    SetToEmpty();
    m_type = PDE_TYPE_FILE;
    m_file = fileName;
}

void CefPostDataElement::SetToBytes(std::size_t size, const void* bytes)
{
    SetToEmpty();
    m_type = PDE_TYPE_BYTES;
    // With null bytes the element still becomes of type bytes but holds none, whatever size says.
    if (bytes != nullptr)
        m_bytes.assign(static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + size);
}

std::size_t CefPostDataElement::GetBytes(std::size_t size, void* bytes) const
{
    const std::size_t count = std::min(size, m_bytes.size());
    if (bytes != nullptr && count > 0)
        std::memcpy(bytes, m_bytes.data(), count);
    // With a null buffer nothing is copied and 0 is returned; GetBytesCount gives the stored size.
    return bytes ? count : 0;
}

bool CefPostData::AddElement(CefRefPtr<CefPostDataElement> element)
{
    if (!element)
        return false;
    m_elements.push_back(element);
    return true;
}

bool CefPostData::RemoveElements()
{
    m_elements.clear();
    return true;
}

void CefRequest::SetPostData(CefRefPtr<CefPostData> postData)
{
    m_postData = postData;
    // Only an exact GET changes; any other method, or null post data, leaves the method as it was.
    if (postData && m_method == CefString("GET"))
        m_method = "POST";
}

}  // namespace cef
