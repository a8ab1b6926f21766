#pragma once
// The photo upload's multipart form: one part with the access token, one with the
// picture. Every uploader sends this layout with its own boundary, file name and type.

#include <string>
#include <string_view>

namespace facebook {

struct MultipartForm {
    std::string boundary;
    std::string fileName;
    std::string contentType;
};

// The form the macOS programs send: a fixed boundary, every picture named as PNG.
MultipartForm PngPictureForm();

// The value of the request's content type header for this boundary.
std::string MultipartContentType(const std::string& boundary);

// The whole body, CR LF line ends, nothing before the first boundary line and nothing
// after the closing one.
std::string BuildMultipartBody(const MultipartForm& form, std::string_view token, std::string_view imageBytes);

}  // namespace facebook
