/*
 * Answers a request from a stream. The request is accepted at once, the status tells whether a
 * stream exists, and reads pass straight through to the stream until it yields nothing.
 */
#include "CefResourceHandler.h"

namespace cef {

bool CefStreamResourceHandler::ProcessRequest(CefRefPtr<CefRequest>, CefRefPtr<CefCallback> callback)
{
    if (callback)
        callback->Continue();
    return true;
}

void CefStreamResourceHandler::GetResponseHeaders(CefRefPtr<CefResponse> response, std::int64_t& responseLength,
                                                  CefString&)
{
    response->SetStatus(m_stream ? 200 : 404);
    response->SetMimeType(m_mimeType);
    // The length is unknown, so the reader keeps calling ReadResponse until it returns false.
    responseLength = -1;
}

bool CefStreamResourceHandler::ReadResponse(void* dataOut, int bytesToRead, int& bytesRead, CefRefPtr<CefCallback>)
{
    bytesRead = 0;
    if (!m_stream || bytesToRead <= 0)
        return false;
    bytesRead = static_cast<int>(m_stream->Read(dataOut, 1, static_cast<std::size_t>(bytesToRead)));
    return bytesRead > 0;
}

}  // namespace cef
