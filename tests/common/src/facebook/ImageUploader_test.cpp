/*
 * Tests for ImageUploader, driven through the PageRecorder delegate, a CTestMainLoop and a log
 * sink that appends to PageRecorder::log. MakeUploader wires in the token, the server address, a
 * policy whose panel reports back to the uploader, and a 5-second connect timeout. After
 * startWithFiles, a loop timer steps the uploader through each file, sending it as one multipart
 * POST. The tests compare each POST body with BuildMultipartBody. They also check the progress,
 * per-file failures, the single completion or cancel, the timer schedule, and that the token never
 * shows in a log line or a failure reason.
 */
#include "ImageUploader.h"

#include "RecordingHttpServer.h"
#include "TempFolder.h"
#include "TestMainLoop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace facebook;

// Searched for in every log line and failure reason by ExpectTokenNeverLogged.
const std::string kToken = "EAAB-secret-4711";

// The application delegate's side: what the page would see, and the log.
class PageRecorder : public IImageUploaderDelegate {
public:
    // Keeps each percent with the file name reported with it, in call order, so the order and the
    // first and last names can be checked.
    void uploadProgress(ImageUploader&, int percent, const std::string& name) override
    {
        percents.push_back(percent);
        names.push_back(name);
    }
    // Also keeps which uploader completed, so a test can compare it with uploader.get().
    void uploadComplete(ImageUploader& uploader) override
    {
        ++completions;
        completedBy = &uploader;
    }
    void uploadCanceled(ImageUploader& uploader) override
    {
        ++cancels;
        canceledBy = &uploader;
    }
    void uploadFileFailed(ImageUploader&, const std::string& path, const std::string& reason) override
    {
        failed.push_back(path);
        reasons.push_back(reason);
    }

    std::vector<int> percents;
    // log is filled by the log sink passed in MakeUploader, not by any delegate call.
    std::vector<std::string> names, failed, reasons, log;
    int completions = 0, cancels = 0;
    ImageUploader* completedBy = nullptr;
    ImageUploader* canceledBy = nullptr;
};

class ImageUploaderTest : public ::testing::Test {
protected:
    // Binary mode keeps CR, LF and NUL bytes exactly as given. An empty string still creates an
    // empty file.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder.Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::unique_ptr<ImageUploader> MakeUploader(const std::string& address, UploaderPolicy policy = {})
    {
        // The panel's delegate is the uploader itself, given the file count.
        policy.makePanel = [](int count, IProgressPanelDelegate& uploader) {
            return std::make_unique<ProgressPanel>(count, &uploader);
        };
        HttpSettings http;
        // Bounds how long a refused or dropped connection can take.
        http.connectTimeoutSeconds = 5;
        return std::make_unique<ImageUploader>(m_page, kToken, address, policy, http, m_loop,
                                               [this](const std::string& line) { m_page.log.push_back(line); });
    }

    void ExpectTokenNeverLogged() const
    {
        for (const std::string& line : m_page.log)
            EXPECT_EQ(line.find(kToken), std::string::npos) << line;
        for (const std::string& reason : m_page.reasons)
            EXPECT_EQ(reason.find(kToken), std::string::npos) << reason;
    }

    CTempFolder m_folder{"uploader"};
    CTestMainLoop m_loop;
    PageRecorder m_page;
};

TEST_F(ImageUploaderTest, SendsEachFileAsOneMultipartPostWithRisingProgress)
{
    CRecordingHttpServer server;
    // The second file holds CR, LF and a NUL. The explicit length 11 keeps the bytes after the
    // NUL.
    const std::string first(150000, '\x01'), second = std::string("\x89PNG\r\n\0tail", 11) + std::string(90000, 'z');
    auto uploader = MakeUploader(server.BaseAddress() + "/me/photos");
    uploader->startWithFiles({WriteFile("a.jpg", first), WriteFile("b.png", second)});
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_page.completions > 0; }));

    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string files[] = {first, second};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(requests[i].method, "POST");
        EXPECT_EQ(requests[i].path, "/me/photos");
        // Both the boundary and the content type come from PngPictureForm, for the .jpg file as
        // well as the .png.
        EXPECT_EQ(requests[i].Header("Content-type"), "multipart/form-data; boundary=----11334455669900---222211");
        EXPECT_FALSE(requests[i].HasHeader("Expect"));
        // Each body is exactly the form built from the token and that file's bytes, in the order
        // the files were given.
        EXPECT_EQ(requests[i].body, BuildMultipartBody(PngPictureForm(), kToken, files[i]));
    }
    ASSERT_FALSE(m_page.percents.empty());
    // Progress never falls across the two files and ends at 100. The first name reported is a.jpg
    // and the last is b.png.
    EXPECT_TRUE(std::is_sorted(m_page.percents.begin(), m_page.percents.end()));
    EXPECT_GE(m_page.percents.front(), 0);
    EXPECT_EQ(m_page.percents.back(), 100);
    EXPECT_EQ(m_page.names.front(), "a.jpg");
    EXPECT_EQ(m_page.names.back(), "b.png");
    EXPECT_EQ(m_page.completions, 1);
    EXPECT_EQ(m_page.completedBy, uploader.get());
    EXPECT_TRUE(m_page.failed.empty());
    // Each file logs three lines: the response, the answer text and the success line.
    EXPECT_EQ(m_page.log, (std::vector<std::string>{"connection didReceiveResponse", "String {\"id\":\"1\"}",
                                                    "Picture has been uploaded", "connection didReceiveResponse",
                                                    "String {\"id\":\"1\"}", "Picture has been uploaded"}));
    // Done: the timer is gone, nothing more comes.
    EXPECT_EQ(m_loop.TimerCount(), 0u);
    // With the timer stopped, five more seconds of test time bring no second completion.
    m_loop.Advance(5);
    EXPECT_EQ(m_page.completions, 1);
}

TEST_F(ImageUploaderTest, AFileThatCannotBeSentIsReportedAndTheNextStillGoes)
{
    // /me/photos answers in turn with status 500, then a dropped connection, then status 200.
    CRecordingHttpServer server(R"({"routes":{"/me/photos":[{"status":500,"body":"no"},{"drop":true},{"status":200}]}})");
    auto uploader = MakeUploader(server.BaseAddress() + "/me/photos");
    // missing.jpg is never written, and empty.jpg has no bytes.
    const std::vector<std::string> files = {WriteFile("refused.jpg", "r"), WriteFile("dropped.jpg", "d"),
                                            m_folder.Path("missing.jpg"), WriteFile("empty.jpg", ""),
                                            WriteFile("good.jpg", "g")};
    uploader->startWithFiles(files);
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_page.completions > 0; }));

    // The first four files fail in the order given; only good.jpg succeeds.
    EXPECT_EQ(m_page.failed, (std::vector<std::string>{files[0], files[1], files[2], files[3]}));
    // Unreadable and empty files send nothing.
    const std::vector<RecordedRequest> requests = server.Requests();
    // The missing and the empty file never reach the server, so the third request is the good
    // file's.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].body, BuildMultipartBody(PngPictureForm(), kToken, "g"));
    EXPECT_EQ(m_page.completions, 1);
    ASSERT_EQ(m_page.reasons.size(), 4u);
    // The reason for the refused file names its status.
    EXPECT_NE(m_page.reasons[0].find("500"), std::string::npos);
    // Checks the first four files, which are all the failed ones, against the line "Upload of
    // <path> failed: <reason>".
    for (size_t i = 0; i < files.size() - 1; ++i) {
        const std::string line = "Upload of " + files[i] + " failed: " + m_page.reasons[i];
        EXPECT_NE(std::find(m_page.log.begin(), m_page.log.end(), line), m_page.log.end()) << line;
    }
    ExpectTokenNeverLogged();
}

TEST_F(ImageUploaderTest, ACancelMidUploadStopsEverythingAndTellsOnlyTheCancel)
{
    // The first upload is held open, so the cancel falls while it is in flight.
    CRecordingHttpServer server(R"({"routes":{"/me/photos":[{"hold":true}]}})");
    auto uploader = MakeUploader(server.BaseAddress() + "/me/photos");
    uploader->startWithFiles({WriteFile("a.jpg", std::string(50000, 'a')), WriteFile("b.jpg", "b")});
    // Drain runs the progress already posted, so the counts taken next are the baseline before the
    // cancel.
    ASSERT_TRUE(m_loop.RunUntil([&] { return server.Requests().size() == 1; }));
    m_loop.Drain();
    const size_t percentsBefore = m_page.percents.size();
    const size_t logBefore = m_page.log.size();

    // handleCancel followed by canceled must give exactly one uploadCanceled, naming this
    // uploader.
    uploader->handleCancel();
    uploader->canceled();
    EXPECT_EQ(m_page.cancels, 1);
    EXPECT_EQ(m_page.canceledBy, uploader.get());
    EXPECT_EQ(m_loop.TimerCount(), 0u);
    // Moving time and draining after the cancel must add no progress, no log line, no failure, and
    // no request for b.jpg.
    m_loop.Advance(5);
    m_loop.Drain();
    EXPECT_EQ(m_page.percents.size(), percentsBefore);
    EXPECT_EQ(m_page.log.size(), logBefore);
    EXPECT_EQ(m_page.completions, 0);
    EXPECT_TRUE(m_page.failed.empty());
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(ImageUploaderTest, TheTimerChecksFirstAfterItsDelayThenAtItsInterval)
{
    // Files that cannot be read pass through every state without the network.
    struct Case {
        double first, interval;
    };
    // Two schedules. For {0.5, 0.2}, the ticks fall at 0.5, 0.7, 0.9 and 1.1, and the completion
    // comes at 1.3.
    for (const Case c : {Case{0.5, 0.2}, Case{0.1, 0.1}}) {
        PageRecorder page;
        CTestMainLoop loop;
        UploaderPolicy policy;
        policy.firstCheckSeconds = c.first;
        policy.checkIntervalSeconds = c.interval;
        // Both files are unreadable, so the unreachable address is never contacted and only the
        // timer moves the states.
        ImageUploader uploader(page, kToken, "http://127.0.0.1:1/me/photos", policy, {}, loop, [](const std::string&) {});
        uploader.startWithFiles({"/nonexistent/1.jpg", "/nonexistent/2.jpg"});

        // Ticks: start 1 (fails: done), next, start 2 (fails: done), all done, finished.
        struct Step {
            int tick;
            ImageUploader::State state;
            int file;
        };
        // Tick n is due at first + (n - 1) * interval. The state and the file index are checked
        // right at each tick.
        const Step steps[] = {{1, ImageUploader::kFileDone, 0}, {2, ImageUploader::kStartFile, 1},
                              {3, ImageUploader::kFileDone, 1}, {4, ImageUploader::kAllDone, 2}};
        // Just before the first tick nothing has happened yet.
        loop.Advance(c.first - 0.01);
        EXPECT_EQ(uploader.currentState(), ImageUploader::kStartFile);
        EXPECT_TRUE(page.failed.empty());
        for (const Step& s : steps) {
            const double due = c.first + (s.tick - 1) * c.interval;
            // Moves exactly onto the tick.
            loop.Advance(due - loop.Now());
            EXPECT_EQ(uploader.currentState(), s.state) << "tick " << s.tick << " at " << due;
            EXPECT_EQ(uploader.currentFile(), s.file) << "tick " << s.tick;
            // Stops 0.01 short of the next tick, so the state must stay put between ticks.
            loop.Advance(c.interval - 0.01);
            EXPECT_EQ(uploader.currentState(), s.state) << "between ticks after " << s.tick;
        }
        // After the fourth step the clock sits 0.01 before the fifth tick, which delivers the
        // completion.
        EXPECT_EQ(page.completions, 0);
        loop.Advance(0.01);
        EXPECT_EQ(page.completions, 1);
        EXPECT_EQ(page.failed.size(), 2u);
        EXPECT_EQ(loop.TimerCount(), 0u);
    }
}

TEST_F(ImageUploaderTest, APolicyReadsThePictureItsOwnWayAndMayRefuseIt)
{
    CRecordingHttpServer server;
    UploaderPolicy policy;
    // With responses not logged, the log holds only the failure line.
    policy.logResponses = false;
    // Replaces reading the file: any path containing "bad" fails with that reason, and any other
    // path yields "converted:" plus the path. The files therefore need not exist.
    policy.readPicture = [](const std::string& path) {
        return path.find("bad") != std::string::npos ? PictureBytes{"", "bad conversion to png"}
                                                     : PictureBytes{"converted:" + path, ""};
    };
    auto uploader = MakeUploader(server.BaseAddress() + "/me/photos", policy);
    uploader->startWithFiles({"/p/bad.jpg", "/p/good.jpg"});
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_page.completions > 0; }));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body, BuildMultipartBody(PngPictureForm(), kToken, "converted:/p/good.jpg"));
    EXPECT_EQ(m_page.failed, std::vector<std::string>{"/p/bad.jpg"});
    EXPECT_EQ(m_page.log, std::vector<std::string>{"Upload of /p/bad.jpg failed: bad conversion to png"});
}

}  // namespace
