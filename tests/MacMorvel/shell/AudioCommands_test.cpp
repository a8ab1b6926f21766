// The audio commands on a scripted device, and the save at the backend's path.

#include <gtest/gtest.h>

#include <filesystem>

#include "AudioRecorder.h"
#include "ScriptedAudioDevice.h"
#include "ShellFixture.h"
#include "WaitUntil.h"

using cocoa::ScriptValue;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// The scripted device in place of PortAudio while it lives.
struct ScriptedAudio {
    std::shared_ptr<CScriptedAudioDevice> device = std::make_shared<CScriptedAudioDevice>();
    std::shared_ptr<CAudioDevice> previous;
    // Installing the scripted device returns the one that was in use, which is kept so the
    // destructor can put it back.
    ScriptedAudio()
    {
        device->SetDelay(5ms);
        previous = UseAudioDevice(device);
    }
    ~ScriptedAudio()
    {
        // Waits until the audio work is idle before restoring the previous device, so nothing
        // still uses the scripted one when it is swapped out; a timeout fails the test.
        EXPECT_TRUE(WaitUntilAudioIdle(30s));
        UseAudioDevice(previous);
    }
};

struct AudioFixture : CommandsFixture {
    using CommandsFixture::CommandsFixture;
    // The file the save writes; the test reads it back as raw floats.
    std::string RecordingPath() const { return resources + "/audio/recording.raw"; }
    // Sends the command and runs the loop until the page function has been called n times in all.
    void SendAndWait(const std::string& command, const std::string& function, size_t calls)
    {
        Send(command);
        // CallsOf counts every call since the fixture was built, so calls is the running total for
        // that function, not the number of calls from this send.
        EXPECT_TRUE(loop.RunUntil([&] { return CallsOf(function).size() >= calls; }, 30s)) << command;
    }
};

}  // namespace

TEST(AudioCommand, EachCommandActsAndAnswersItsText)
{
    ScriptedAudio audio;
    cocoa::ScopedLogRecorder log;
    AudioFixture shell;
    // The audio folder is created first, since the recording is saved inside it.
    fs::create_directories(shell.resources + "/audio");

    shell.SendAndWait("morvrecordaudio", "morvRecordAudioCallback", 1);
    // Recording must deliver at least 2 * 8192 samples before it is stopped, so the first take
    // holds data.
    ASSERT_TRUE(WaitUntil([&] { return audio.device->Delivered() >= 2 * 8192; }, 30s));
    shell.SendAndWait("morvstoprecordaudio", "morvRecordAudioCallback", 2);
    // Delivered is a running count, so the resumed take has added samples once the count grows
    // past this value.
    const int firstTake = audio.device->Delivered();
    shell.SendAndWait("morvresumerecord", "morvRecordAudioCallback", 3);
    ASSERT_TRUE(WaitUntil([&] { return audio.device->Delivered() > firstTake; }, 30s));
    shell.SendAndWait("morvstoprecordaudio", "morvRecordAudioCallback", 4);
    // The final count is the length of both takes together, and both playback and save must match
    // it.
    const int recorded = audio.device->Delivered();

    // Playback calls the monitor callback once, with no arguments, and answers
    // morvPlaybackAudioCallback with PlayStarted; the stop then becomes that callback's second
    // call, PlayStopped.
    shell.SendAndWait("morvplaybackaudio", "morvMonitorPlaybackAudioCallback", 1);
    shell.SendAndWait("morvstopplaybackaudio", "morvPlaybackAudioCallback", 2);
    shell.SendAndWait("morvsaveaudio", "morvSaveAudioCallback", 1);
    shell.Settle();

    EXPECT_EQ(shell.Answers("morvRecordAudioCallback"),
              (std::vector<std::string>{"RecStarted", "RecStopped", "RecResumed", "RecStopped"}));
    EXPECT_EQ(shell.Answers("morvPlaybackAudioCallback"), (std::vector<std::string>{"PlayStarted", "PlayStopped"}));
    EXPECT_EQ(shell.CallsOf("morvMonitorPlaybackAudioCallback"), std::vector<std::vector<ScriptValue>>{{}});
    EXPECT_EQ(shell.Answers("morvSaveAudioCallback"), std::vector<std::string>{"SaveSuccess"});
    // Both takes were played and saved, the second after the first.
    EXPECT_EQ(audio.device->Written().size(), static_cast<size_t>(recorded));
    ASSERT_EQ(fs::file_size(shell.RecordingPath()), recorded * sizeof(float));
    std::ifstream saved(shell.RecordingPath(), std::ios::binary);
    std::vector<float> samples(recorded);
    saved.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(recorded * sizeof(float)));
    // The first saved sample is 0 and the last is recorded - 1, which is the count delivered
    // across both takes.
    EXPECT_EQ(samples.front(), 0.0f);
    EXPECT_EQ(samples.back(), static_cast<float>(recorded - 1));
    // Saving asks the backend for its path once, with rawaudiopath, and sends no other request.
    EXPECT_EQ(shell.Requests(), "rawaudiopath\n");
    for (const char* line : {"morvRecordAudio", "morvStopRecordAudio", "morvResumeRecord", "morvPlaybackAudio",
                             "morvMonitorPlaybackAudio", "morvStopPlaybackAudio", "morvSaveAudio",
                             "JS morvRecordAudioCallback", "JS morvRecordAudioCallback done",
                             "JS morvMonitorPlaybackAudioCallback done", "JS morvSaveAudioCallback done"})
        EXPECT_TRUE(log.Contains(line)) << line;
}

TEST(AudioCommand, SaveFailsWhenTheBackendGivesNoWritablePath)
{
    struct Case {
        const char* name;
        std::string reply;  // to "rawaudiopath"
    };
    // No reply leaves a writable file: an error status even when a path comes with it, an ok with
    // no path, a path inside a missing folder, and a path that is a folder.
    const Case cases[] = {
        {"refused", R"({"status":"error","message":"no card","path":"/tmp/never.raw"})"},
        {"no path", R"({"status":"ok"})"},
        {"folder missing", R"({"status":"ok","path":"/nonexistent-folder/recording.raw"})"},
        {"a folder", R"({"status":"ok","path":"/tmp"})"},
    };
    for (const Case& c : cases) {
        AudioFixture shell;
        shell.SetReply("rawaudiopath", c.reply);
        shell.Send("morvsaveaudio");
        shell.Settle();
        EXPECT_EQ(shell.Answers("morvSaveAudioCallback"), std::vector<std::string>{"SaveFailure"}) << c.name;
        EXPECT_EQ(shell.Requests(), "rawaudiopath\n") << c.name;
    }
    // The refused reply's path is never written, so the error status wins over the path it
    // carries.
    EXPECT_FALSE(fs::exists("/tmp/never.raw"));
}

TEST(AudioCommand, WithoutAPageTheAnswerIsLoggedNotCalled)
{
    cocoa::ScopedLogRecorder log;
    ShellFixture shell;  // nothing loaded: no window script object
    shell.delegate->recordNotify("RecStarted");
    shell.delegate->monitorNotify();
    // Without a window script object no page function is called; each notification logs its name,
    // then wso invalid, then done.
    EXPECT_TRUE(shell.page.Calls().empty());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"JS morvRecordAudioCallback", "wso invalid",
                                                     "JS morvRecordAudioCallback done",
                                                     "JS morvMonitorPlaybackAudioCallback", "wso invalid",
                                                     "JS morvMonitorPlaybackAudioCallback done"}));
}
