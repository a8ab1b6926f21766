/*
 * Checks the demo resources, the request dump, the source page and the demo command table against
 * fixed expectations. The fixture registers the resources in SetUp. Each page is then read both by
 * name and by numeric id, and the two reads must agree byte for byte. Pictures are checked by
 * parsing their PNG header directly. The dump and page builders are checked by exact string
 * comparison.
 */
#include "DemoActions.h"
#include "DemoResources.h"
#include "RequestDump.h"

#include <gtest/gtest.h>

using namespace winkestrix;

namespace {

class DemoResourcesTest : public ::testing::Test {
protected:
    // Registration must come before every lookup, because both OpenNamedResourceStream and
    // OpenResourceStream read from what it registers.
    void SetUp() override { RegisterDemoResources(); }
};

TEST_F(DemoResourcesTest, NamedPagesAreFoundByTheirExactName)
{
    struct Case {
        const char* name;
        int id;
        const char* title;
    };
    // Each page is read by name and by id. The two reads must be equal, and the page must contain
    // the given marker text somewhere.
    const Case cases[] = {
        {"binding.html", IDS_BINDING, "<title>Binding Test</title>"},
        {"dialogs.html", IDS_DIALOGS, "<title>Dialog Test</title>"},
        {"domaccess.html", IDS_DOMACCESS, "Describe Selection"},
        {"localstorage.html", IDS_LOCALSTORAGE, "localStorage"},
        {"xmlhttprequest.html", IDS_XMLHTTPREQUEST, "XMLHttpRequest"},
    };
    for (const auto& c : cases) {
        const std::string named = ReadWholeStream(OpenNamedResourceStream(c.name));
        EXPECT_EQ(named, ReadWholeStream(OpenResourceStream(c.id))) << c.name;
        EXPECT_NE(named.find(c.title), std::string::npos) << c.name;
    }
    // Name lookup is exact. A change of case or extension, an empty name, a relative path, or a
    // picture that has an id but no listed name all give null.
    for (const char* other : {"Binding.html", "BINDING.HTML", "binding.htm", "", "logo.png", "../binding.html"})
        EXPECT_EQ(OpenNamedResourceStream(other), nullptr) << other;
    // An id outside the registered set also gives null.
    EXPECT_EQ(OpenResourceStream(999), nullptr);
}

TEST_F(DemoResourcesTest, ThePicturesArePngsOfTheirSizes)
{
    struct Case {
        int id;
        unsigned width, height;
    };
    for (const Case& c : {Case{IDS_LOGO, 275, 95}, Case{IDS_BADGE, 100, 101}}) {
        const std::string png = ReadWholeStream(OpenResourceStream(c.id));
        // 24 bytes cover the 8-byte signature, the 4-byte chunk length, the IHDR type and the two
        // 4-byte size fields read below.
        ASSERT_GE(png.size(), 24u);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        // Reads four bytes as a big-endian unsigned value. For example, bytes 00 00 01 13 give
        // 0x113, which is 275.
        const auto big = [&](std::size_t at) {
            return (unsigned(static_cast<unsigned char>(png[at])) << 24) |
                   (unsigned(static_cast<unsigned char>(png[at + 1])) << 16) |
                   (unsigned(static_cast<unsigned char>(png[at + 2])) << 8) | unsigned(static_cast<unsigned char>(png[at + 3]));
        };
        EXPECT_EQ(big(16), c.width);
        EXPECT_EQ(big(20), c.height);
    }
}

TEST(RequestDump, ShowsAddressMethodHeadersAndEveryPostDataElement)
{
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL("http://demo.morvel.invalid/request");
    CefRequest::HeaderMap headers;
    headers.insert({"X-My-Header", "My Header Value"});
    headers.insert({"Accept", "text/plain"});
    request->SetHeaderMap(headers);
    // Without post data the method is GET. Headers come out tab-indented, with Accept before
    // X-My-Header whatever order they were inserted in.
    EXPECT_EQ(DumpRequest(request), "URL: http://demo.morvel.invalid/request\nMethod: GET\nHeaders:"
                                    "\n\tAccept: text/plain\n\tX-My-Header: My Header Value");

    CefRefPtr<CefPostData> post = CefPostData::Create();
    CefRefPtr<CefPostDataElement> bytes = CefPostDataElement::Create();
    bytes->SetToBytes(19, "arg1=val1&arg2=val2");
    CefRefPtr<CefPostDataElement> empty = CefPostDataElement::Create();
    empty->SetToBytes(0, nullptr);
    CefRefPtr<CefPostDataElement> file = CefPostDataElement::Create();
    file->SetToFile("/tmp/scan 1.jpg");
    CefRefPtr<CefPostDataElement> nothing = CefPostDataElement::Create();
    // Adds four elements: real bytes, zero bytes, a file, and one never set.
    for (const auto& element : {bytes, empty, file, nothing})
        post->AddElement(element);
    request->SetPostData(post);
    request->SetHeaderMap({});
    // Once post data is set, the method reads POST. The cleared header map leaves a bare Headers:
    // line, the zero-byte element prints (empty), and the unset element prints no line.
    EXPECT_EQ(DumpRequest(request), "URL: http://demo.morvel.invalid/request\nMethod: POST\nHeaders:\nPost Data:"
                                    "\n\tBytes: arg1=val1&arg2=val2\n\tBytes: (empty)\n\tFile: /tmp/scan 1.jpg");
}

TEST(SourcePage, EscapesTheAmpersandFirst)
{
    // The input's own &lt; must become &amp;lt;, so & has to be replaced before < and >. Otherwise
    // the &lt; entities just made for the tags would also be turned into &amp;lt;.
    EXPECT_EQ(SourcePage("Source:", "<b>a & b</b> &lt;"),
              "<html><body>Source:<pre>&lt;b&gt;a &amp; b&lt;/b&gt; &amp;lt;</pre></body></html>");
    EXPECT_EQ(SourcePage("Text:", ""), "<html><body>Text:<pre></pre></body></html>");
}

TEST(DemoActions, OnlyTheTestsItemsWithAnActionHaveOne)
{
    // The loop runs one below and five above the commands expected to have actions, so the edges
    // are checked too. Of the numbers scanned, 14 should have an action.
    for (int command = 32759; command <= 32780; ++command) {
        const bool expected = command >= 32760 && command <= 32775 && command != 32764 && command != 32773;
        EXPECT_EQ(IsDemoAction(command), expected) << command;
    }
}

}  // namespace
