/*
 * Tests UploadPhotos against a local recording HTTP server. Each file goes as its own multipart
 * POST carrying the access token and the image; progress comes back through a plain callback with
 * percent, file index and path, and the indexes of files not uploaded are returned. The fixture's
 * UploadTarget holds the address, timeouts, log sink, abort flag and CA file; Upload sets the
 * address before calling UploadAt. Reports and log lines are gathered under m_mutex, which the
 * test body also takes to read them.
 */
#include "PhotoUpload.h"
#include "UploadText.h"
#include "WideText.h"

#include "RecordingHttpServer.h"
#include "TempFolder.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace winkestrix;

namespace {

// The uploader must write this same boundary, since bodies are compared byte for byte.
const std::string kBoundary = "7D79B12B-EDCE-4483-8B81-84ED826D4A2F";
// This text must never appear in the log or in any request head.
const std::string kToken = "EAAtoken-secret-42";

// The body the server must get, written out by hand.
std::string ExpectedBody(const std::string& name, const std::string& image)
{
    // Token part, then the image part with its file name, then the closing boundary ending in
    // "--".
    return "--" + kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"access_token\"\r\n\r\n" + kToken +
           "\r\n--" + kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"image\"; filename=\"" + name +
           "\"\r\n" + "Content-Type: application/octet-stream\r\n\r\n" + image + "\r\n--" + kBoundary + "--\r\n";
}

struct Report {
    int percent;
    int index;
    std::wstring file;
};

class PhotoUpload : public ::testing::Test {
protected:
    PhotoUpload()
    {
        // Short limits keep the dropped and stalled cases quick: 5 seconds to connect, 2 seconds
        // without progress.
        m_target.http.connectTimeoutSeconds = 5;
        m_target.http.stallSeconds = 2;
        // The uploader may log from another thread, so lines are appended under the lock.
        m_target.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_log += line + "\n";
        };
    }

    // Writes content as a file in the temp folder and gives its path as wide text, the form
    // UploadPhotos takes.
    std::wstring Picture(const std::string& name, const std::string& content)
    {
        const std::string path = m_folder.Path(name);
        std::ofstream(path, std::ios::binary) << content;
        return win32::Utf8ToWide(path);
    }

    // Uploads with the server's photo edge as the address.
    static std::wstring Token() { return win32::Utf8ToWide(kToken); }
    // The indexes of the files that were not uploaded.
    std::vector<std::size_t> Upload(const CRecordingHttpServer& server, const std::vector<std::wstring>& files,
                                    const std::wstring& token = Token())
    {
        // The address is set here, so each Upload call points at the given server.
        m_target.address = server.BaseAddress() + "/me/photos";
        return UploadAt(files, token);
    }
    std::vector<std::size_t> UploadAt(const std::vector<std::wstring>& files, const std::wstring& token)
    {
        // Reported goes as a plain function with this as its context pointer.
        return UploadPhotos(token, files, &PhotoUpload::Reported, this, m_target);
    }

    // Turns the context pointer back into the fixture and records the report.
    static void Reported(int percent, int index, const std::wstring& file, void* self)
    {
        auto& test = *static_cast<PhotoUpload*>(self);
        std::lock_guard<std::mutex> lock(test.m_mutex);
        test.m_reports.push_back({percent, index, file});
    }
    std::vector<int> Percents() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int> percents;
        for (const Report& report : m_reports)
            percents.push_back(report.percent);
        return percents;
    }
    std::string Log() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }

    // Created before the members that use its paths, and holding the test's pictures.
    CTempFolder m_folder{"upload"};
    UploadTarget m_target;
    mutable std::mutex m_mutex;
    std::vector<Report> m_reports;
    std::string m_log;
};

TEST_F(PhotoUpload, PostsEachFileAsTheMultipartFormByteForByte)
{
    CRecordingHttpServer server;
    // The length 7 keeps the zero byte; the image also holds CRLF and the boundary itself, so the
    // body must be copied whole and never scanned or cut.
    const std::string image = std::string("\xFF\xD8\x00\r\n--", 7) + kBoundary + "\xFF\xD9";
    // A file name with a blank goes into filename as it is.
    EXPECT_EQ(Upload(server, {Picture("a b.jpg", image)}), std::vector<std::size_t>{});

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/me/photos");
    EXPECT_EQ(requests[0].body, ExpectedBody("a b.jpg", image));
    EXPECT_EQ(requests[0].Header("Content-Type"), "multipart/form-data; boundary=" + kBoundary);
    // A fixed length is sent: no chunked encoding and no Expect header.
    EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(requests[0].body.size()));
    EXPECT_EQ(requests[0].Header("User-Agent"), "morvelget");
    EXPECT_FALSE(requests[0].HasHeader("Expect"));
    EXPECT_FALSE(requests[0].HasHeader("Transfer-Encoding"));
}

TEST_F(PhotoUpload, ReportsZeroFirstThenOncePerChunkOf32000BodyBytes)
{
    // The size of a body with an empty image, so an image of c.body - frame bytes makes a body of
    // exactly c.body bytes.
    const size_t frame = ExpectedBody("p.jpg", "").size();
    const struct {
        size_t body;
        std::vector<int> percents;
    } cases[] = {
        {32000, {0, 100}},
        {32001, {0, 99, 100}},
        {96000, {0, 33, 66, 100}},
        {frame, {0, 100}},
    };
    CRecordingHttpServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        m_reports.clear();
        Upload(server, {Picture("p.jpg", std::string(c.body - frame, 'x'))});
        EXPECT_EQ(Percents(), c.percents);
        // The server is shared by every case, so the last request is this case's.
        EXPECT_EQ(server.Requests().back().body.size(), c.body);
    }
}

TEST_F(PhotoUpload, ThreeFilesRiseTo33ThenTo66ThenTo100)
{
    CRecordingHttpServer server;
    // Sizes differ widely, yet each file gets an equal share: file i ends at (i+1)*100/3 rounded
    // down, so 33, 66 and 100.
    const std::vector<std::wstring> files = {Picture("1.jpg", std::string(70000, '1')), Picture("2.jpg", "2"),
                                             Picture("3.jpg", std::string(40000, '3'))};
    Upload(server, files);

    ASSERT_EQ(server.Requests().size(), 3u);
    std::lock_guard<std::mutex> lock(m_mutex);
    ASSERT_FALSE(m_reports.empty());
    EXPECT_EQ(m_reports.front().percent, 0);
    EXPECT_EQ(m_reports.front().file, files[0]);
    int highest[3] = {0, 0, 0};
    int previous = 0;
    for (const Report& report : m_reports) {
        ASSERT_GE(report.index, 0);
        ASSERT_LT(report.index, 3);
        EXPECT_EQ(report.file, files[report.index]);
        // Percents never fall, across files as well as within one.
        EXPECT_GE(report.percent, previous);
        previous = report.percent;
        highest[report.index] = std::max(highest[report.index], report.percent);
    }
    EXPECT_EQ(highest[0], 33);
    EXPECT_EQ(highest[1], 66);
    EXPECT_EQ(highest[2], 100);
}

// As the macOS program does: no empty picture goes out for a file that is not there.
TEST_F(PhotoUpload, AFileThatCannotBeReadIsSkippedWithALoggedLine)
{
    CRecordingHttpServer server;
    // The missing file's index 0 is returned and the next file still goes.
    EXPECT_EQ(Upload(server, {std::wstring(L"/no/such/folder/missing.jpg"), Picture("there.jpg", "pixels")}),
              std::vector<std::size_t>{0});
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body, ExpectedBody("there.jpg", "pixels"));
    EXPECT_NE(Log().find("photo upload of /no/such/folder/missing.jpg skipped: cannot read it"), std::string::npos)
        << Log();
}

// A port on which nothing listens.
int ClosedPort()
{
    // Binding to port 0 lets the system pick a free loopback port; once the socket is closed
    // nothing listens there.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

TEST_F(PhotoUpload, FailuresAndErrorStatusesAreLoggedWithoutTheTokenAndTheNextFileStillGoes)
{
    // Each case has a path of its own, whose first post fails and second succeeds.
    CRecordingHttpServer server(R"({"routes":{
        "/error":[{"status":500,"body":"{\"error\":\"EAAtoken-secret-42\"}"},{"status":200}],
        "/dropped":[{"drop":true},{"status":200}],
        "/stalled":[{"hold":true},{"status":200}]}})");
    const struct {
        const char* path;
        const char* logged;
    } cases[] = {{"/error", "HTTP status 500"}, {"/dropped", "failed"}, {"/stalled", "failed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        m_log.clear();
        const std::size_t before = server.Requests().size();
        m_target.address = server.BaseAddress() + c.path;
        std::vector<std::size_t> failed;
        // Run in the background so a hang fails the test after 60 seconds instead of blocking it.
        CBackgroundCall upload([&] { failed = UploadAt({Picture("1.jpg", "one"), Picture("2.jpg", "two")}, Token()); });
        ASSERT_TRUE(upload.Finishes(std::chrono::seconds(60)));
        // Both files are posted even though the first one failed.
        EXPECT_EQ(server.Requests().size(), before + 2);
        EXPECT_EQ(failed, std::vector<std::size_t>{0});
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        EXPECT_EQ(Log().find(kToken), std::string::npos) << Log();
    }
    // The token goes only in the body, never in a request line or header.
    for (const RecordedRequest& request : server.Requests())
        EXPECT_EQ(request.head.find(kToken), std::string::npos);
}

TEST_F(PhotoUpload, ARefusedConnectionEndsThePost)
{
    m_target.address = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/me/photos";
    EXPECT_EQ(UploadAt({Picture("1.jpg", "one")}, Token()), std::vector<std::size_t>{0});
    EXPECT_NE(Log().find("failed"), std::string::npos);
    // Only the opening 0 is reported when no byte could be sent.
    EXPECT_EQ(Percents(), std::vector<int>({0}));
}

TEST_F(PhotoUpload, AnUnknownCertificateIsRefusedAndATrustedOneWorks)
{
    // The second argument makes the server use its own certificate, which the uploader refuses
    // before any request is recorded.
    CRecordingHttpServer server("{}", true);
    EXPECT_EQ(Upload(server, {Picture("1.jpg", "one")}), std::vector<std::size_t>{0});
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_NE(Log().find("failed"), std::string::npos);

    // Pointing caFile at the server's certificate lets the same post through.
    m_target.http.caFile = CRecordingHttpServer::CertificateFile();
    EXPECT_EQ(Upload(server, {Picture("1.jpg", "one")}), std::vector<std::size_t>{});
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body, ExpectedBody("1.jpg", "one"));
}

TEST_F(PhotoUpload, AnAbortEndsThePostUnderWayAndPostsNoMoreFiles)
{
    // The server holds the first post without answering, and with a 600-second stall limit only
    // the abort flag can end it within the 20 seconds allowed.
    CRecordingHttpServer server(R"({"routes":{"/me/photos":[{"hold":true}]}})");
    std::atomic<bool> abort{false};
    m_target.abort = &abort;
    m_target.http.stallSeconds = 600;
    std::vector<std::size_t> failed;
    CBackgroundCall upload([&] { failed = Upload(server, {Picture("1.jpg", "one"), Picture("2.jpg", "two")}); });
    // Abort is set only after the first post has reached the server, so it cuts a post under way.
    ASSERT_TRUE(server.WaitForRequests(1));
    abort = true;
    ASSERT_TRUE(upload.Finishes(std::chrono::seconds(20)));
    EXPECT_EQ(server.Requests().size(), 1u);
    // The cut post and the file never sent are both returned.
    EXPECT_EQ(failed, (std::vector<std::size_t>{0, 1}));
}

TEST_F(PhotoUpload, AFileTheWorkerCannotNameOrATokenItCannotSendIsSkipped)
{
    CRecordingHttpServer server;
    // A lone high surrogate cannot become UTF-8, so the file is skipped without a request.
    EXPECT_EQ(Upload(server, {Picture("1.jpg", "one")}, std::wstring(L"tok\xD800")), std::vector<std::size_t>{0});
    // An empty file name is skipped too.
    EXPECT_EQ(Upload(server, {std::wstring()}), std::vector<std::size_t>{0});
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_NE(Log().find("skipped"), std::string::npos);
}

TEST(ReadFileBytes, AppendsTheWholeFileOrGivesTheErrorAndAddsNothing)
{
    CTempFolder folder("upload");
    // The content wraps through every byte value, zero included, since 7 shares no factor with
    // 256.
    std::string content(3 * 10240 + 17, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    std::ofstream(folder.Path("big.bin"), std::ios::binary) << content;
    const std::string path = folder.Path("big.bin");

    std::string bytes = "kept";
    // Bytes are appended after what the string holds, and 0 is returned on success.
    EXPECT_EQ(ReadFileBytes(std::wstring(path.begin(), path.end()), bytes), 0);
    EXPECT_EQ(bytes, "kept" + content);
    bytes = "kept";
    // On failure the error code comes back and the string is left as it was.
    EXPECT_EQ(ReadFileBytes(L"/no/such/file.jpg", bytes), 2);
    EXPECT_EQ(bytes, "kept");
}

TEST(UploadText, ConvertsWellFormedTextAndRefusesTheRest)
{
    std::string utf8 = "old";
    // A two-byte and a four-byte UTF-8 character, the latter a surrogate pair where wchar_t is 16
    // bits wide.
    EXPECT_EQ(WideToUtf8(L"caf\u00e9 \U0001F600", utf8), 0);
    EXPECT_EQ(utf8, "caf\xC3\xA9 \xF0\x9F\x98\x80");
    std::wstring wide = L"old";
    EXPECT_EQ(Utf8ToWide(utf8, wide), 0);
    EXPECT_EQ(wide, L"caf\u00e9 \U0001F600");
    EXPECT_EQ(Utf8ToWide("", wide), 0);
    EXPECT_EQ(wide, L"");

    wide = L"kept";
    // A cut-off sequence gives 1113 and leaves the output as it was.
    EXPECT_EQ(Utf8ToWide("bad \xC3", wide), 1113);
    EXPECT_EQ(wide, L"kept");
    utf8 = "kept";
    // A lone low surrogate is refused the same way.
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xDC00)), utf8), 1113);
    EXPECT_EQ(utf8, "kept");
}

}  // namespace
