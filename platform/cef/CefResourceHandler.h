#pragma once
// Handlers that answer a request in place of the network, and the one the library's
// wrapper offers for a stream of known type.

#include "CefBase.h"
#include "CefRequest.h"
#include "CefStreamReader.h"

namespace cef {

class CefCallback : public virtual CefBase {
public:
    virtual void Continue() {}
    virtual void Cancel() {}
};

class CefResourceHandler : public virtual CefBase {
public:
    // True to handle the request (answering now, or later through the callback).
    virtual bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) = 0;
    // responseLength -1 when unknown.
    virtual void GetResponseHeaders(CefRefPtr<CefResponse> response, std::int64_t& responseLength,
                                    CefString& redirectUrl) = 0;
    // False once there is nothing more to read.
    virtual bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead, CefRefPtr<CefCallback> callback) = 0;
    virtual void Cancel() {}
};

class CefStreamResourceHandler : public CefResourceHandler {
public:
    CefStreamResourceHandler(const CefString& mimeType, CefRefPtr<CefStreamReader> stream)
        : m_mimeType(mimeType), m_stream(stream)
    {
    }
    bool ProcessRequest(CefRefPtr<CefRequest>, CefRefPtr<CefCallback> callback) override;
    void GetResponseHeaders(CefRefPtr<CefResponse> response, std::int64_t& responseLength,
                            CefString& redirectUrl) override;
    bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead, CefRefPtr<CefCallback> callback) override;

private:
    CefString m_mimeType;
    CefRefPtr<CefStreamReader> m_stream;
};

}  // namespace cef
