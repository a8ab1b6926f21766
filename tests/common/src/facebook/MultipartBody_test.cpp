/*
 * Tests for BuildMultipartBody. It lays out an access_token part and an image part with the form's
 * file name and content type, each opened by "--" plus the boundary and all closed by "--"
 * boundary "--", with CRLF line ends. The tests also check MultipartContentType and what happens
 * to a file name holding a quote or line breaks.
 */
#include "MultipartBody.h"

#include <gtest/gtest.h>

namespace {

using namespace facebook;

TEST(MultipartBody, LaysOutTheTokenAndThePictureByteForByte)
{
    // Holds a NUL, a 0xff byte and CRLF. The explicit length keeps the bytes after the NUL, which
    // must be copied unchanged.
    const std::string picture("\x89PNG\r\n\x1a\n\0\xff end\r\n", 17);
    const std::string expected = std::string("------11334455669900---222211\r\n") +
                                 "Content-Disposition: form-data; name=\"access_token\"\r\n\r\n" + "EAAB12" +
                                 "\r\n------11334455669900---222211\r\n" +
                                 "Content-Disposition: form-data; name=\"image\"; filename=\"UserImage.png\"\r\n" +
                                 "Content-Type: image/png\r\n\r\n" + picture +
                                 "\r\n------11334455669900---222211--\r\n";
    EXPECT_EQ(BuildMultipartBody(PngPictureForm(), "EAAB12", picture), expected);
    // The header's boundary has two fewer leading dashes than the delimiter lines in the body.
    EXPECT_EQ(MultipartContentType(PngPictureForm().boundary), "multipart/form-data; boundary=----11334455669900---222211");
}

TEST(MultipartBody, TakesEachUploadersOwnValues)
{
    // An empty token and an empty picture still give both parts, each with an empty value.
    const MultipartForm form{"7D79B12B-EDCE-4483-8B81-84ED826D4A2F", "scan 1.jpg", "application/octet-stream"};
    const std::string body = BuildMultipartBody(form, "", "");
    EXPECT_EQ(body, "--7D79B12B-EDCE-4483-8B81-84ED826D4A2F\r\n"
                    "Content-Disposition: form-data; name=\"access_token\"\r\n\r\n"
                    "\r\n--7D79B12B-EDCE-4483-8B81-84ED826D4A2F\r\n"
                    "Content-Disposition: form-data; name=\"image\"; filename=\"scan 1.jpg\"\r\n"
                    "Content-Type: application/octet-stream\r\n\r\n"
                    "\r\n--7D79B12B-EDCE-4483-8B81-84ED826D4A2F--\r\n");
}

TEST(MultipartBody, AFileNameCannotBreakOutOfItsHeader)
{
    // The quote, CR and LF each become an underscore: a"b CR LF X-Evil becomes a_b__X-Evil, kept
    // inside the filename quotes.
    const MultipartForm form{"B", "a\"b\r\nX-Evil: 1.jpg", "application/octet-stream"};
    const std::string body = BuildMultipartBody(form, "T", "");
    EXPECT_NE(body.find("filename=\"a_b__X-Evil: 1.jpg\"\r\n"), std::string::npos) << body;
}

}  // namespace
