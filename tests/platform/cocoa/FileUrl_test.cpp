/*
 * Tests conversion between absolute paths and file URLs. Paths round-trip through
 * percent-escaping, only local file URLs yield a path, and the last path component of a URL comes
 * back unescaped.
 */
#include "FileUrl.h"

#include <gtest/gtest.h>

using namespace cocoa;

TEST(FileUrl, PathsBecomeEscapedFileAddressesAndBack)
{
    const char* paths[] = {"/tmp/a/index.html", "/a b/c#d?e%f/index.html", "/ünï/x.html", "/"};
    for (const char* path : paths) {
        const std::string url = FileUrlFromPath(path);
        EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
        EXPECT_EQ(url.find(' '), std::string::npos) << url;
        // Converting back must restore the exact path, including '#', '?', '%', spaces and
        // non-ASCII letters.
        EXPECT_EQ(PathFromFileUrl(url), std::optional<std::string>(path)) << url;
    }
    EXPECT_EQ(FileUrlFromPath("/a b/x.html"), "file:///a%20b/x.html");
}

TEST(FileUrl, OnlyLocalFileAddressesHaveAPath)
{
    // The host localhost is accepted, the scheme is matched regardless of case, and the query and
    // fragment are dropped.
    EXPECT_EQ(PathFromFileUrl("file://localhost/a/b"), std::optional<std::string>("/a/b"));
    EXPECT_EQ(PathFromFileUrl("FILE:///a/b?x#y"), std::optional<std::string>("/a/b"));
    // Other schemes, a remote host, a relative form, a bare path, the empty string and an escaped
    // NUL byte all give no path.
    for (const char* url : {"https://host/a/b", "file://evil.example/a", "file:relative", "/plain/path", "",
                            "file:///a%00b"})
        EXPECT_FALSE(PathFromFileUrl(url)) << url;
}

TEST(FileUrl, LastPathComponentIsUnescaped)
{
    struct Case {
        const char* url;
        const char* last;
    };
    const Case cases[] = {
        {"file:///r/html/index.html", "index.html"},
        {"file:///r/html/my%20page.html?x=1#top", "my page.html"},
        {"https://host/dir/", "dir"},
        {"https://host/", "/"},
        {"https://host", ""},
        {"", ""},
    };
    // A trailing slash is ignored, the root path gives "/", and a URL with no path gives an empty
    // string.
    for (const Case& c : cases)
        EXPECT_EQ(LastPathComponent(c.url), c.last) << c.url;
}
