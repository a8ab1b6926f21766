#include "MultipartBody.h"

namespace facebook {
namespace {

// A name that could close the quoted file name or start a header line of its own
// keeps its place but loses those characters.
std::string QuotableFileName(std::string name)
{
    for (char& c : name)
        if (c == '"' || c == '\r' || c == '\n')
            c = '_';
    return name;
}

}  // namespace

MultipartForm PngPictureForm() { return {"----11334455669900---222211", "UserImage.png", "image/png"}; }

std::string MultipartContentType(const std::string& boundary) { return "multipart/form-data; boundary=" + boundary; }

std::string BuildMultipartBody(const MultipartForm& form, std::string_view token, std::string_view imageBytes)
{
    const std::string head = "--" + form.boundary + "\r\n" +
                             "Content-Disposition: form-data; name=\"access_token\"\r\n\r\n" + std::string(token) +
                             "\r\n--" + form.boundary + "\r\n" +
                             "Content-Disposition: form-data; name=\"image\"; filename=\"" + QuotableFileName(form.fileName) + "\"\r\n" +
                             "Content-Type: " + form.contentType + "\r\n\r\n";
    const std::string tail = "\r\n--" + form.boundary + "--\r\n";
    std::string body;
    body.reserve(head.size() + imageBytes.size() + tail.size());
    body += head;
    body += imageBytes;
    body += tail;
    return body;
}

}  // namespace facebook
