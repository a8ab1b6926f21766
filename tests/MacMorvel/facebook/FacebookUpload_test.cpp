/*
 * Exercises morvuploadfacebook against the recording server. UploadFixture logs in when built,
 * writes pictures into the fixture folder, sends uploads and reads the morvFacebookProgress calls
 * back as reports. The plan string given to the server lists, per route, the answer for each
 * request in turn, so tests can keep uploads running, overlap them or fail single files. RunUntil
 * spins the loop until a condition holds, while Linger spins it for a fixed time to show that
 * nothing more arrives. A last test checks the uploader's timer steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "FacebookFixture.h"
#include "MultipartBody.h"
#include "UploadFailureCases.h"
#include "UploadTimerSteps.h"

namespace {

using cocoa::ScriptValue;

struct UploadFixture : FacebookFixture {
    // The share, the token redirect and RunPending all run here, so every test starts logged in
    // with kToken stored.
    explicit UploadFixture(const std::string& plan = "{}")
        : FacebookFixture(std::make_unique<CRecordingHttpServer>(plan))
    {
        Send("morvsharefacebook");
        Play("login.serverRedirect", SuccessRedirect());
        loop.RunPending();
    }
    std::string File(const std::string& name, const std::string& bytes)
    {
        // Written in binary, so bytes such as \r\n and \0 reach the disk unchanged.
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
        // at() throws if a call has fewer than three arguments.
        for (const auto& args : CallsOf("morvFacebookProgress"))
            reports.push_back({static_cast<int>(args.at(0).AsNumber()), args.at(1).AsString(), args.at(2).AsBool()});
        return reports;
    }
    size_t FinalAnswers() const
    {
        const std::vector<Report> reports = Reports();
        return static_cast<size_t>(
            std::count_if(reports.begin(), reports.end(), [](const Report& r) { return r.finished; }));
    }
    // True once any final answer has arrived.
    bool Finished() const { return FinalAnswers() > 0; }
    // A picture whose post Posted finds.
    std::string Picture(const std::string& name) { return File(name, "pixels of " + name); }
    // The server has the post of that picture, answered or not yet.
    bool Posted(const std::string& name) const
    {
        // The "\r\n" after the name ends the file part, so a name does not match a longer name
        // that starts with it.
        for (const RecordedRequest& request : server->Requests())
            if (request.body.find("pixels of " + name + "\r\n") != std::string::npos)
                return true;
        return false;
    }
    bool RunUntil(const std::function<bool()>& done)
    {
        // Waits at most 60 seconds. The tests pass the result to ASSERT_TRUE.
        return loop.RunUntil(done, std::chrono::seconds(60));
    }
    // Runs the loop a while longer, for anything that should not come.
    void Linger() { loop.RunUntil([] { return false; }, std::chrono::milliseconds(800)); }
};

TEST(FacebookUpload, SendsTheFilesAsTheyAreOnDiskAndReportsRisingPercentsThenTheEndOnce)
{
    cocoa::ScopedLogRecorder log;
    UploadFixture f;
    // The length 17 keeps the embedded \0 and the bytes after it. 120000 'j's follow, and the body
    // must arrive byte for byte.
    const std::string first = std::string("\xff\xd8 jpeg bytes \0\r\n", 17) + std::string(120000, 'j');
    const std::string second(80000, '\x89');
    f.Upload({f.File("one.jpg", first), f.File("two.png", second)});
    ASSERT_TRUE(f.RunUntil([&] { return f.Finished(); }));
    // Gives any late progress call time to show up before the reports are read.
    f.Linger();

    const std::vector<RecordedRequest> uploads = f.server->Requests();
    ASSERT_EQ(uploads.size(), 2u);
    const std::string bodies[] = {first, second};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(uploads[i].method, "POST");
        EXPECT_EQ(uploads[i].path, "/me/photos");
        // Every post uses the same fixed boundary and sends no Expect header.
        EXPECT_EQ(uploads[i].Header("Content-type"), "multipart/form-data; boundary=----11334455669900---222211");
        EXPECT_FALSE(uploads[i].HasHeader("Expect"));
        // Each body has two parts, the token field and then the image. The image is always named
        // UserImage.png with type image/png, whatever the file was.
        EXPECT_EQ(uploads[i].body,
                  "------11334455669900---222211\r\nContent-Disposition: form-data; name=\"access_token\"\r\n\r\n" +
                      kToken +
                      "\r\n------11334455669900---222211\r\nContent-Disposition: form-data; name=\"image\"; "
                      "filename=\"UserImage.png\"\r\nContent-Type: image/png\r\n\r\n" +
                      bodies[i] + "\r\n------11334455669900---222211--\r\n");
    }
    const std::vector<UploadFixture::Report> reports = f.Reports();
    ASSERT_GE(reports.size(), 3u);
    // Across both files, every report but the last is unfinished, lies in 0 to 100 and is never
    // lower than the one before.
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
    // The report before last is two.png at 100. The last is the final answer: 0, an empty name and
    // finished.
    EXPECT_EQ(reports[reports.size() - 2].percent, 100);
    EXPECT_EQ(reports.back().percent, 0);
    EXPECT_EQ(reports.back().name, "");
    EXPECT_TRUE(reports.back().finished);
    // The uploader is released once it has answered.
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
    // The first post is answered 500, the second is dropped and the third gets 200. gone.jpg is
    // never posted, so four files make three requests.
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
        // rfind with position 0 tests whether the line starts with the prefix. The reason text
        // after it is not checked for the dropped or the missing file.
        droppedLogged = droppedLogged || line.rfind("Upload of " + files[1] + " failed: ", 0) == 0;
        missingLogged = missingLogged || line.rfind("Upload of " + files[2] + " failed: ", 0) == 0;
    }
    EXPECT_TRUE(droppedLogged);
    EXPECT_TRUE(missingLogged);
    const auto reports = f.Reports();
    // Failures do not stop the run: there is still exactly one final answer.
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const auto& r) { return r.finished; }), 1);
    f.ExpectTokenNeverShown(log);
}

TEST(FacebookUpload, TheFinalAnswerNamesEveryPictureThatFailedAndOnlyThen)
{
    // Each case gives a plan, which files are missing, and the indices of the files the final
    // answer must name.
    for (const UploadFailureCase& c : UploadFailureCases()) {
        SCOPED_TRACE(c.name);
        UploadFixture f(c.plan);
        std::vector<std::string> paths;
        for (size_t i = 0; i < c.missing.size(); ++i) {
            const std::string name = c.name + std::to_string(i) + ".jpg";
            // A missing file gets a path but nothing on disk.
            paths.push_back(c.missing[i] ? f.folder.Path(name) : f.File(name, "pixels"));
        }
        f.Upload(paths);
        ASSERT_TRUE(f.RunUntil([&] { return f.Finished(); }));
        f.Linger();
        // The final answer has three arguments, plus a fourth, the array of failed paths, only
        // when some file failed.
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
    // The only post is held, so the first file's upload is still open at the cancel.
    UploadFixture f(R"({"routes":{"/me/photos":[{"hold":true}]}})");
    f.Upload({f.File("a.jpg", std::string(40000, 'a')), f.File("b.jpg", "b")});
    // The cancel is sent only after the server has the first post.
    ASSERT_TRUE(f.RunUntil([&] { return f.server->Requests().size() == 1; }));
    f.Send("morvcancelfacebook");
    const size_t before = f.Reports().size();
    f.Linger();
    // Nothing is reported after the cancel, there is no final answer, and b.jpg is never posted.
    EXPECT_EQ(f.Reports().size(), before);
    EXPECT_FALSE(f.Finished());
    EXPECT_EQ(f.facebook->imageUploader(), nullptr);
    EXPECT_EQ(f.server->Requests().size(), 1u);
    // Nothing runs to cancel any more.
    f.Send("morvcancelfacebook");
}

// Uploads started while others run: each runs on, reports its pictures and gives its
// own final answer. A picture not on disk marks an upload's final answer, which names it.
TEST(FacebookUpload, AnUploadStartedWhileAnotherRunsLeavesItRunningAndEachAnswersOnce)
{
    // One upload of a case, sent with the page's morvuploadfacebook.
    struct Upload {
        std::vector<std::string> files;  // a leading '-': not on disk
        bool afterTheEarlierAnswers;     // else started while the earlier ones run
    };
    struct Case {
        const char* name;
        std::string plan;
        std::vector<Upload> uploads;
        // The pictures each final answer names as failed, in any order of the answers.
        std::multiset<std::vector<std::string>> finals;
    };
    // A slow post keeps its upload running while the next one starts and ends.
    const std::string slowFirst = R"({"routes":{"/me/photos":[{"delayMs":1500,"status":200},{"status":200}]}})";
    // The first post is answered at once and the second after 1500 ms.
    const std::string slowSecond = R"({"routes":{"/me/photos":[{"status":200},{"delayMs":1500,"status":200}]}})";
    // In the first case, upload a posts a1 (slow), b posts b1 while a runs, and c starts only
    // after a and b have both answered. Answers: none failed for b, agone.jpg for a, cgone.jpg for
    // c.
    const Case cases[] = {
        {"two at once, then one", slowFirst,
         {{{"a1.jpg", "a2.jpg", "-agone.jpg"}, false}, {{"b1.jpg"}, false}, {{"c1.jpg", "-cgone.jpg"}, true}},
         {{}, {"agone.jpg"}, {"cgone.jpg"}}},
        {"the earlier one ends first", slowSecond,
         {{{"-agone.jpg", "a1.jpg"}, false}, {{"b1.jpg", "-bgone.jpg"}, false}},
         {{"agone.jpg"}, {"bgone.jpg"}}},
        {"three at once", slowFirst,
         {{{"a1.jpg"}, false}, {{"-bgone.jpg", "b1.jpg"}, false}, {{"c1.jpg"}, false}},
         {{"bgone.jpg"}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadFixture f(c.plan);
        std::set<std::string> posted;
        // For each upload, files marked '-' get only a path. The rest are written, counted as
        // posted, and the first of them is remembered.
        for (size_t i = 0; i < c.uploads.size(); ++i) {
            std::vector<std::string> paths;
            std::string firstPosted;
            for (const std::string& file : c.uploads[i].files) {
                if (file.front() == '-') {
                    paths.push_back(f.folder.Path(file.substr(1)));
                    continue;
                }
                paths.push_back(f.Picture(file));
                posted.insert(file);
                if (firstPosted.empty())
                    firstPosted = file;
            }
            if (c.uploads[i].afterTheEarlierAnswers) {
                // Waits until all i earlier uploads have given their final answers.
                ASSERT_TRUE(f.RunUntil([&] { return f.FinalAnswers() == i; }));
            }
            f.Upload(paths);
            // Waits for this upload's first post, so the next upload starts while this one runs.
            ASSERT_TRUE(f.RunUntil([&] { return f.Posted(firstPosted); }));
        }
        // Then waits for every final answer.
        ASSERT_TRUE(f.RunUntil([&] { return f.FinalAnswers() == c.finals.size(); }));
        f.Linger();

        // There is one post per picture on disk.
        EXPECT_EQ(f.server->Requests().size(), posted.size());
        std::multiset<std::vector<std::string>> finals;
        std::set<std::string> reported;
        for (const auto& args : f.CallsOf("morvFacebookProgress")) {
            // Unfinished calls give the names of reported pictures. Final calls give their failed
            // list reduced to file names, empty when there is no fourth argument.
            if (!args.at(2).AsBool()) {
                reported.insert(args.at(1).AsString());
                continue;
            }
            std::vector<std::string> failed;
            if (args.size() > 3)
                for (const ScriptValue& path : args[3].Elements())
                    failed.push_back(std::filesystem::path(path.AsString()).filename());
            finals.insert(failed);
        }
        EXPECT_EQ(finals, c.finals);
        EXPECT_EQ(reported, posted) << "every picture sent was reported, those of an earlier upload too";
        EXPECT_EQ(f.facebook->imageUploader(), nullptr);
        // After all the answers, nothing is stored and nothing runs.
        EXPECT_FALSE(f.facebook->uploadRunning());
    }
}

// With two uploads running, the page's cancel stops the one started last (the stored
// one, also after the earlier one has ended) and the panel's "CancelUpload" both; a
// canceled upload sends no final answer.
TEST(FacebookUpload, ACancelStopsTheStoredUploadAndTheNotificationEveryOne)
{
    struct Case {
        const char* name;
        std::string plan;
        std::vector<std::string> first;  // the pictures of the first upload
        bool afterTheFirstAnswers;       // the cancel comes once the first upload has answered
        bool notification;               // "CancelUpload" in place of the page's cancel
        size_t finals;
        size_t posts;
    };
    // Trace of the first case: a1 posts and is answered after 1500 ms, b1 posts and is held, and
    // the cancel stops b. a still posts a2, so there are three posts and one final answer, from a.
    // In the notification case a1 and b1 both post, and no final answer comes.
    const Case cases[] = {
        {"the earlier one goes on",
         R"({"routes":{"/me/photos":[{"delayMs":1500,"status":200},{"hold":true},{"status":200}]}})",
         {"a1.jpg", "a2.jpg"}, false, false, 1, 3},
        {"the earlier one has ended", R"({"routes":{"/me/photos":[{"status":200},{"hold":true}]}})", {"a1.jpg"},
         true, false, 1, 2},
        {"the notification stops both", R"({"routes":{"/me/photos":[{"hold":true}]}})", {"a1.jpg", "a2.jpg"}, false,
         true, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadFixture f(c.plan);
        std::vector<std::string> first;
        for (const std::string& name : c.first)
            first.push_back(f.Picture(name));
        f.Upload(first);
        // The first upload's first post must reach the server before the second upload starts.
        ASSERT_TRUE(f.RunUntil([&] { return f.Posted("a1.jpg"); }));
        f.Upload({f.Picture("b1.jpg")});
        ASSERT_TRUE(
            f.RunUntil([&] { return f.Posted("b1.jpg") && (!c.afterTheFirstAnswers || f.FinalAnswers() == 1); }));
        if (c.notification)
            cocoa::NotificationCenter::Default().Post("CancelUpload", nullptr);
        else
            f.Send("morvcancelfacebook");
        // Once uploadRunning is false, every upload has either been canceled or has finished.
        ASSERT_TRUE(f.RunUntil([&] { return !f.facebook->uploadRunning(); }));
        f.Linger();
        EXPECT_EQ(f.FinalAnswers(), c.finals);
        EXPECT_EQ(f.server->Requests().size(), c.posts);
        EXPECT_EQ(f.facebook->imageUploader(), nullptr);
    }
}

}  // namespace

namespace {

TEST(FacebookUploadTimer, ChecksHalfASecondAfterTheStartThenEveryFifthOfASecond)
{
    // Two files give five steps: the first at 500 ms from the start, then one every 200 ms.
    const std::vector<UploaderStep> expected = {{500, 2, 0}, {700, 0, 1}, {900, 2, 1}, {1100, 3, 2}, {1300, -1, 2}};
    EXPECT_EQ(UploaderStepsOf(AppDelegateFacebook::uploadPolicy(), 2), expected);
}

}  // namespace
