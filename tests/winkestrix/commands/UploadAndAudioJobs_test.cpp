/*
 * Tests the upload and audio jobs. UploadJob points the environment's upload address at a local
 * CRecordingHttpServer and checks the "morvuploadfacebook" replies (progress, file, done, and an
 * optional list of failed files) as well as what the server received. AudioJobs installs a
 * scripted audio device for each test and puts the previous one back afterwards. It checks the
 * replies of record, stop, save and playback, the saved bytes, and the cleanup requests.
 */
#include "CommandsFixture.h"

#include "AudioDevice.h"
#include "AudioRecorder.h"
#include "RecordingHttpServer.h"
#include "ScriptedAudioDevice.h"
#include "UploadFailureCases.h"

#include <filesystem>
#include <fstream>

namespace {

class UploadJob : public CommandsTest {
protected:
    // Writes a file of the given number of 'p' bytes under the test folder and returns its path.
    std::string Picture(const std::string& name, std::size_t bytes)
    {
        std::ofstream(m_folder.Path(name), std::ios::binary) << std::string(bytes, 'p');
        return m_folder.Path(name);
    }
};

TEST_F(UploadJob, RepliesPerChunkAndEndsWithTheLastFileAtOneHundred)
{
    CRecordingHttpServer server;
    m_environment.upload.address = server.BaseAddress() + "/me/photos";
    // The first file is 40000 bytes so that it is sent in several chunks; the second is 10 bytes.
    const std::string first = Picture("1.jpg", 40000), second = Picture("2.jpg", 10);
    // The number 12 between the paths is not uploaded: the server expects exactly two requests.
    EXPECT_TRUE(Send("morvuploadfacebook", {first, 12, second}));
    ASSERT_TRUE(SettleJobs());

    const auto replies = m_browser->Sent("morvuploadfacebook");
    ASSERT_GE(replies.size(), 4u);
    EXPECT_EQ(replies.front().args->GetInt(0), 0);
    EXPECT_EQ(replies.front().args->GetString(1).ToString(), first);
    const auto& last = replies.back();
    EXPECT_EQ(last.args->GetInt(0), 100);
    EXPECT_EQ(last.args->GetString(1).ToString(), second);
    EXPECT_TRUE(last.args->GetBool(2));
    // Three arguments means no list of failed files was added.
    EXPECT_EQ(last.args->GetSize(), 3u);
    for (std::size_t i = 0; i + 1 < replies.size(); ++i)
        EXPECT_FALSE(replies[i].args->GetBool(2));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const RecordedRequest& request : requests) {
        // The token must appear as the value of a form part in the body and never in the request
        // head.
        EXPECT_NE(request.body.find("\r\n\r\nfb-token\r\n"), std::string::npos);
        EXPECT_EQ(request.head.find("fb-token"), std::string::npos);
    }
}

TEST_F(UploadJob, TheFinalReplyNamesEveryFileThatFailedAndOnlyThen)
{
    // Each case gives a server plan, which files are missing, and the indexes expected in the
    // failed list.
    for (const UploadFailureCase& c : UploadFailureCases()) {
        SCOPED_TRACE(c.name);
        CRecordingHttpServer server(c.plan);
        m_environment.upload.address = server.BaseAddress() + "/me/photos";
        m_browser = new RecordingBrowser;
        // Cleared at each case, together with the replaced browser.
        m_delegate = nullptr;
        std::vector<PageArgument> files;
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < c.missing.size(); ++i) {
            const std::string name = c.name + std::to_string(i) + ".jpg";
            // A missing file gets a path in the folder but is never written.
            paths.push_back(c.missing[i] ? m_folder.Path(name) : Picture(name, 10));
            files.push_back(paths.back());
        }
        EXPECT_TRUE(Send("morvuploadfacebook", files));
        ASSERT_TRUE(SettleJobs());
        const auto replies = m_browser->Sent("morvuploadfacebook");
        ASSERT_FALSE(replies.empty());
        const auto& last = replies.back();
        EXPECT_TRUE(last.args->GetBool(2));
        if (c.failed.empty()) {
            EXPECT_EQ(last.args->GetSize(), 3u);
            continue;
        }
        // The fourth argument, a list, appears only when some file failed, and it must name the
        // failed paths in the case's order.
        ASSERT_EQ(last.args->GetSize(), 4u);
        ASSERT_EQ(last.args->GetType(3), VTYPE_LIST);
        const CefRefPtr<CefListValue> named = last.args->GetList(3);
        std::vector<std::string> failed;
        for (std::size_t i = 0; i < named->GetSize(); ++i)
            failed.push_back(named->GetString(i).ToString());
        std::vector<std::string> expected;
        for (int i : c.failed)
            expected.push_back(paths[i]);
        EXPECT_EQ(failed, expected);
    }
}

TEST_F(UploadJob, TheShutdownEndsAnUploadToAServerThatHolds)
{
    // The server holds every request, and the stall limit of 600 seconds is far longer than the
    // 20-second wait, so only the shutdown can end the upload.
    CRecordingHttpServer server(R"({"default":{"hold":true}})");
    m_environment.upload.address = server.BaseAddress() + "/me/photos";
    m_environment.upload.http.stallSeconds = 600;
    EXPECT_TRUE(Send("morvuploadfacebook", {Picture("1.jpg", 10), Picture("2.jpg", 10)}));
    ASSERT_TRUE(server.WaitForRequests(1));
    CBackgroundCall shutdown([&] {
        Delegate().StopJobs();
        Delegate().JoinJobs();
    });
    ASSERT_TRUE(shutdown.Finishes(std::chrono::seconds(20)));
    // Only the first file was requested; the shutdown stopped the job before the second.
    EXPECT_EQ(server.Requests().size(), 1u);
}

class AudioJobs : public CommandsTest {
protected:
    // m_device is declared before m_previous, so it already exists when it is passed to
    // UseAudioDevice, which returns the device being replaced.
    AudioJobs() : m_previous(UseAudioDevice(m_device)) {}
    ~AudioJobs() override
    {
        // The delegate is dropped before the previous device is put back.
        m_delegate = nullptr;
        UseAudioDevice(m_previous);
    }

    std::shared_ptr<CScriptedAudioDevice> m_device = std::make_shared<CScriptedAudioDevice>();
    std::shared_ptr<CAudioDevice> m_previous;
};

TEST_F(AudioJobs, SaveAudioWritesTheRecordingWhereTheBackendSays)
{
    const std::string target = m_folder.Path("recording.raw");
    // The backend's "path" field decides where the recording is written.
    Script({{R"({"status":"ok","path":")" + target + "\"}"}});
    EXPECT_TRUE(Send("morvrecordaudio"));
    ASSERT_TRUE(SettleJobs());
    // Stopping is sent only once the recorder has captured at least one sample.
    ASSERT_TRUE(WaitUntil([] { return lastRecording.SampleCount() > 0; }, std::chrono::seconds(20)));
    EXPECT_TRUE(Send("morvstoprecordaudio"));
    ASSERT_TRUE(SettleJobs());
    EXPECT_TRUE(Send("morvsaveaudio"));
    ASSERT_TRUE(SettleJobs());

    EXPECT_EQ(ReplyNames(), std::vector<std::string>({"morvrecordaudio", "morvstoprecordaudio", "morvsaveaudio"}));
    EXPECT_EQ(m_browser->Sent("morvsaveaudio")[0].args->GetString(0).ToString(), "SaveSuccess");
    EXPECT_EQ(m_browser->Sent("morvrecordaudio")[0].args->GetSize(), 0u);
    const std::vector<float> samples = lastRecording.Samples();
    // The file is the raw floats with no header; for example, 1000 samples make 1000 *
    // sizeof(float) bytes.
    ASSERT_EQ(std::filesystem::file_size(target), samples.size() * sizeof(float));
    std::vector<float> saved(samples.size());
    std::ifstream(target, std::ios::binary).read(reinterpret_cast<char*>(saved.data()), saved.size() * sizeof(float));
    EXPECT_EQ(saved, samples);
}

TEST_F(AudioJobs, SaveAudioFailsWithoutAPathFromTheBackend)
{
    // An error status even with a path, an ok reply without a path, and a failed pipe step all
    // reply "SaveFailure".
    for (const ScriptedPipe::Step& step : {ScriptedPipe::Step{R"({"status":"error","path":"/x.raw"})"},
                                          ScriptedPipe::Step{R"({"status":"ok"})"}, ScriptedPipe::Step{"", false, true}}) {
        m_browser = new RecordingBrowser;
        Script({step});
        EXPECT_TRUE(Send("morvsaveaudio"));
        ASSERT_TRUE(SettleJobs());
        EXPECT_EQ(m_browser->Sent("morvsaveaudio")[0].args->GetString(0).ToString(), "SaveFailure");
    }
    EXPECT_FALSE(std::filesystem::exists("/x.raw"));
}

TEST_F(AudioJobs, PlaybackStartsItsMonitorFirstWhichRepliesWhenPlaybackHasEnded)
{
    Script({});
    EXPECT_TRUE(Send("morvrecordaudio"));
    ASSERT_TRUE(WaitUntil([] { return lastRecording.SampleCount() > 0; }, std::chrono::seconds(20)));
    EXPECT_TRUE(Send("morvstoprecordaudio"));
    ASSERT_TRUE(SettleJobs());

    EXPECT_TRUE(Send("morvplaybackaudio"));
    ASSERT_TRUE(SettleJobs());
    const std::vector<std::string> names = ReplyNames();
    // Record and stop first, then playback, with the playback monitor's reply coming last once
    // playback ends.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[2], "morvplaybackaudio");
    EXPECT_EQ(names[3], "monitorplaybackaudio");
    const auto cleanups = m_browser->Sent("reflect_threadclean");
    ASSERT_EQ(cleanups.size(), 4u);
}

}  // namespace
