/*
 * Turns a request into plain text: its address, its method, each header on its own tab-indented
 * line, and, when it has post data, one line per bytes or file element.
 */
#include "RequestDump.h"

#include <vector>

namespace winkestrix {

std::string DumpRequest(CefRefPtr<CefRequest> request)
{
    std::string dump = "URL: " + request->GetURL().ToString();
    dump += "\nMethod: " + request->GetMethod().ToString();
    dump += "\nHeaders:";
    CefRequest::HeaderMap headers;
    request->GetHeaderMap(headers);
    for (const auto& [name, value] : headers)
        dump += "\n\t" + name.ToString() + ": " + value.ToString();

    CefRefPtr<CefPostData> postData = request->GetPostData();
    // Without post data the dump ends after the headers, with no "Post Data:" line.
    if (!postData)
        return dump;
    dump += "\nPost Data:";
    CefPostData::ElementVector elements;
    postData->GetElements(elements);
    // Elements of any other type add nothing.
    for (const auto& element : elements) {
        if (element->GetType() == PDE_TYPE_BYTES) {
            dump += "\n\tBytes: ";
            const std::size_t size = element->GetBytesCount();
            if (size == 0) {
                dump += "(empty)";
            } else {
                std::vector<char> bytes(size);
                element->GetBytes(size, bytes.data());
                // The bytes go in raw and unescaped; the demonstration POST gives a tab, then
                // "Bytes: arg1=val1&arg2=val2".
                dump.append(bytes.data(), size);
            }
        } else if (element->GetType() == PDE_TYPE_FILE) {
            dump += "\n\tFile: " + element->GetFile().ToString();
        }
    }
    return dump;
}

}  // namespace winkestrix
