#include <gtest/gtest.h>

#include <fstream>

#include "FacebookFixture.h"
#include "MultipartBody.h"
#include "UploadFailureCases.h"
#include "UploadTimerSteps.h"

namespace {

using cocoa::ScriptValue;

struct UploadFixture : FacebookFixture {
    explicit UploadFixture(const std::string& plan = "{}")
        : FacebookFixture(std::make_unique<CRecordingHttpServer>(plan))
    {
        Send("morvsharefacebook");
        Play("login.serverRedirect", SuccessRedirect());
        loop.RunPending();
    }
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder.Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    void Upload(const std::vector<std::string>& paths)
    {
        std::vector<ScriptValue> args;
        for (const std::string& path : paths)
            args.push_back(ScriptValue::String(path));
        Send("morvuploadfacebook", args);
    }
    // (percent, name, finished) of each progress call.
    struct Report {
        int percent;
        std::string name;
        bool finished;
    };
    std::vector<Report> Reports() const
    {
        std::vector<Report> reports;
        for (const auto& args : CallsOf("morvFacebookProgress"))
            reports.push_back({static_cast<int>(args.at(0).AsNumber()), args.at(1).AsString(), args.at(2).AsBool()});
        return reports;
    }
    bool Finished() const
    {
        for (const Report& r : Reports())
            if (r.finished)
                return true;
        return false;
    }
    bool RunUntil(const std::function<bool()>& done)
    {
        return loop.RunUntil(done, std::chrono::seconds(60));
    }
    // Runs the loop a while longer, for anything that should not come.
    void Linger() { loop.RunUntil([] { return false; }, std::chrono::milliseconds(800)); }
};

TEST(FacebookUpload, SendsTheFilesAsTheyAreOnDiskAndReportsRisingPercentsThenTheEndOnce)
{
    cocoa::ScopedLogRecorder log;
    UploadFixture f;
    const std::string first = std::string("\xff\xd8 jpeg bytes \0\r\n", 17) + std::string(120000, 'j');
    const std::string second(80000, '\x89');
    f.Upload({f.File("one.jpg", first), f.File("two.png", second)});
    ASSERT_TRUE(f.RunUntil([&] { return f.Finished(); }));
    f.Linger();

    const std::vector<RecordedRequest> uploads = f.server->Requests();
    ASSERT_EQ(uploads.size(), 2u);
    const std::string bodies[] = {first, second};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(uploads[i].method, "POST");
        EXPECT_EQ(uploads[i].path, "/me/photos");
        EXPECT_EQ(uploads[i].Header("Content-type"), "multipart/form-data; boundary=----11334455669900---222211");
        EXPECT_FALSE(uploads[i].HasHeader("Expect"));
        EXPECT_EQ(uploads[i].body,
                  "------11334455669900---222211\r\nContent-Disposition: form-data; name=\"access_token\"\r\n\r\n" +
                      kToken +
                      "\r\n------11334455669900---222211\r\nContent-Disposition: form-data; name=\"image\"; "
                      "filename=\"UserImage.png\"\r\nContent-Type: image/png\r\n\r\n" +
                      bodies[i] + "\r\n------11334455669900---222211--\r\n");
    }
    const std::vector<UploadFixture::Report> reports = f.Reports();
    ASSERT_GE(reports.size(), 3u);
    for (size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_FALSE(reports[i].finished);
        EXPECT_GE(reports[i].percent, 0);
        EXPECT_LE(reports[i].percent, 100);
        if (i > 0) {
            EXPECT_GE(reports[i].percent, reports[i - 1].percent);
        }
    }
    EXPECT_EQ(reports.front().name, "one.jpg");
    EXPECT_EQ(reports[reports.size() - 2].name, "two.png");
    EXPECT_EQ(reports[reports.size() - 2].percent, 100);
    EXPECT_EQ(reports.back().percent, 0);
    EXPECT_EQ(reports.back().name, "");
    EXPECT_TRUE(reports.back().finished);
    EXPECT_EQ(f.facebook->imageUploader(), nullptr);
    EXPECT_TRUE(log.Contains("morvUpload - Facebook"));
    EXPECT_TRUE(log.Contains("Picture has been uploaded"));
    EXPECT_TRUE(log.Contains("connection didReceiveResponse"));
    EXPECT_TRUE(log.Contains("JS morvFacebookProgress "));
    f.ExpectTokenNeverShown(log);
}

TEST(FacebookUpload, AFileThatFailsIsLoggedAndTheNextStillGoes)
{
    cocoa::ScopedLogRecorder log;
    UploadFixture f(R"({"routes":{"/me/photos":[{"status":500},{"drop":true},{"status":200}]}})");
    const std::vector<std::string> files = {f.File("a.jpg", "aaa"), f.File("b.jpg", "bbb"), f.folder.Path("gone.jpg"),
                                            f.File("c.jpg", "ccc")};
    f.Upload(files);
    ASSERT_TRUE(f.RunUntil([&] { return f.Finished(); }));
    f.Linger();
    EXPECT_EQ(f.server->Requests().size(), 3u);
    EXPECT_TRUE(log.Contains("Upload of " + files[0] + " failed: the server answered 500"));
    bool droppedLogged = false, missingLogged = false;
    for (const std::string& line : log.Lines()) {
        droppedLogged = droppedLogged || line.rfind("Upload of " + files[1] + " failed: ", 0) == 0;
        missingLogged = missingLogged || line.rfind("Upload of " + files[2] + " failed: ", 0) == 0;
    }
    EXPECT_TRUE(droppedLogged);
    EXPECT_TRUE(missingLogged);
    const auto reports = f.Reports();
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const auto& r) { return r.finished; }), 1);
    f.ExpectTokenNeverShown(log);
}

TEST(FacebookUpload, TheFinalAnswerNamesEveryPictureThatFailedAndOnlyThen)
{
    for (const UploadFailureCase& c : UploadFailureCases()) {
        SCOPED_TRACE(c.name);
        UploadFixture f(c.plan);
        std::vector<std::string> paths;
        for (size_t i = 0; i < c.missing.size(); ++i) {
            const std::string name = c.name + std::to_string(i) + ".jpg";
            paths.push_back(c.missing[i] ? f.folder.Path(name) : f.File(name, "pixels"));
        }
        f.Upload(paths);
        ASSERT_TRUE(f.RunUntil([&] { return f.Finished(); }));
        f.Linger();
        std::vector<ScriptValue> expected{ScriptValue::Number(0), ScriptValue::String(""), ScriptValue::Boolean(true)};
        if (!c.failed.empty()) {
            std::vector<ScriptValue> names;
            for (int i : c.failed)
                names.push_back(ScriptValue::String(paths[i]));
            expected.push_back(ScriptValue::Array(names));
        }
        const auto calls = f.CallsOf("morvFacebookProgress");
        EXPECT_EQ(calls.back(), expected);
        // Progress answers before it keep their three arguments.
        for (size_t i = 0; i + 1 < calls.size(); ++i)
            EXPECT_EQ(calls[i].size(), 3u);
    }
}

TEST(FacebookUpload, ACancelMidUploadSendsNothingMore)
{
    UploadFixture f(R"({"routes":{"/me/photos":[{"hold":true}]}})");
    f.Upload({f.File("a.jpg", std::string(40000, 'a')), f.File("b.jpg", "b")});
    ASSERT_TRUE(f.RunUntil([&] { return f.server->Requests().size() == 1; }));
    f.Send("morvcancelfacebook");
    const size_t before = f.Reports().size();
    f.Linger();
    EXPECT_EQ(f.Reports().size(), before);
    EXPECT_FALSE(f.Finished());
    EXPECT_EQ(f.facebook->imageUploader(), nullptr);
    EXPECT_EQ(f.server->Requests().size(), 1u);
    // Nothing runs to cancel any more.
    f.Send("morvcancelfacebook");
}

TEST(FacebookUpload, ASecondUploadStopsTheFirstAndOnlyItAnswers)
{
    UploadFixture f(R"({"routes":{"/me/photos":[{"hold":true},{"status":200}]}})");
    f.Upload({f.File("first.jpg", std::string(30000, 'f')), f.File("first2.jpg", "f2")});
    ASSERT_TRUE(f.RunUntil([&] { return f.server->Requests().size() == 1; }));
    f.Upload({f.File("second.jpg", "s")});
    ASSERT_TRUE(f.RunUntil([&] { return f.Finished(); }));
    f.Linger();

    const std::vector<RecordedRequest> requests = f.server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].body.find("\r\n\r\ns\r\n"), std::string::npos);
    const auto reports = f.Reports();
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const auto& r) { return r.finished; }), 1);
    // Once the second upload reports, nothing of the first comes any more.
    const auto secondStarts = std::find_if(reports.begin(), reports.end(), [](const auto& r) { return r.name == "second.jpg"; });
    ASSERT_NE(secondStarts, reports.end());
    for (auto r = secondStarts; r != reports.end(); ++r)
        EXPECT_TRUE(r->name.empty() || r->name == "second.jpg") << r->name;
}

}  // namespace

namespace {

TEST(FacebookUploadTimer, ChecksHalfASecondAfterTheStartThenEveryFifthOfASecond)
{
    const std::vector<UploaderStep> expected = {{500, 2, 0}, {700, 0, 1}, {900, 2, 1}, {1100, 3, 2}, {1300, -1, 2}};
    EXPECT_EQ(UploaderStepsOf(AppDelegateFacebook::uploadPolicy(), 2), expected);
}

}  // namespace
