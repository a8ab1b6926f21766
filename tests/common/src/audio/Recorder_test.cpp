/*
 * Checks the recorder's stream settings and its ordinary paths on the scripted device. The device
 * delivers a running count, so a recording can be compared to RunningCount. Tests cover saving as
 * raw floats, resume against a fresh begin, and playback that plays out or is stopped. They also
 * cover monitor handling, stops with nothing running, glitches, and quick stop-then-record rounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "AudioFixture.h"
#include "TempFolder.h"

namespace {

// Reads the file's bytes as native floats. Trailing bytes short of a whole float are dropped, and
// the EXPECT reports them.
std::vector<float> FloatsIn(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<float> floats(bytes.size() / sizeof(float));
    std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
    EXPECT_EQ(bytes.size() % sizeof(float), 0u);
    return floats;
}

TEST_F(AudioTest, StreamsAreOpenedStereoFloatAt44100WithTheDevicesLowLatency)
{
    RecordReads(1);
    // The cleared recording only empties what playback writes; opens still holds the record open
    // at index 0 and the play open at index 1.
    lastRecording.Clear();
    ASSERT_TRUE(PlayWithMonitor());
    const auto opens = device->Opens();
    ASSERT_EQ(opens.size(), 2u);
    struct Case {
        bool input;
        PaDeviceIndex device;
        double latency;
    };
    const Case cases[] = {{true, CScriptedAudioDevice::kInputDevice, CScriptedAudioDevice::kLowInputLatency},
                          {false, CScriptedAudioDevice::kOutputDevice, CScriptedAudioDevice::kLowOutputLatency}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].input ? "record" : "play");
        const auto& opened = opens[i];
        EXPECT_EQ(opened.input, cases[i].input);
        EXPECT_EQ(opened.parameters.device, cases[i].device);
        EXPECT_EQ(opened.parameters.channelCount, 2);
        EXPECT_EQ(opened.parameters.sampleFormat, paFloat32);
        EXPECT_EQ(opened.parameters.suggestedLatency, cases[i].latency);
        EXPECT_EQ(opened.parameters.hostApiSpecificStreamInfo, nullptr);
        EXPECT_EQ(opened.sampleRate, 44100.0);
        // 4096 stereo frames per buffer make 8192 samples per read, the unit other tests count in.
        EXPECT_EQ(opened.framesPerBuffer, 4096u);
        EXPECT_EQ(opened.flags, paClipOff);
    }
}

TEST_F(AudioTest, ARecordingHoldsEveryDeliveredSampleAndSavesAsWholeReads)
{
    RecordReads(3);
    EXPECT_TRUE(AllClear());
    const int reads = device->Calls(Step::Read);
    ASSERT_GE(reads, 3);
    // Three reads give 24576 samples, saved as 98304 bytes at 4 bytes each.
    const std::size_t samples = static_cast<std::size_t>(reads) * 8192;
    EXPECT_EQ(lastRecording.Samples(), RunningCount(0, samples));

    CTempFolder folder;
    const std::string path = folder.Path("voice.raw");
    ASSERT_EQ(saveAudio(path), 0);
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<std::size_t>(file.tellg()), samples * 4);
    EXPECT_EQ(FloatsIn(path), RunningCount(0, samples));
}

TEST_F(AudioTest, ResumeAppendsAndBeginStartsAfresh)
{
    RecordReads(2);
    const std::vector<float> first = lastRecording.Samples();

    RecordReads(2, true);
    std::vector<float> resumed = lastRecording.Samples();
    ASSERT_GT(resumed.size(), first.size());
    // The running count goes on, so the appended reads continue the earlier ones.
    EXPECT_EQ(resumed, RunningCount(0, resumed.size()));
    EXPECT_FALSE(resumeFromPause);

    RecordReads(1);
    const std::size_t delivered = static_cast<std::size_t>(device->Delivered());
    const std::vector<float> fresh = lastRecording.Samples();
    // A fresh begin drops the old samples, so it holds only the count from resumed.size() up to
    // what has been delivered.
    EXPECT_EQ(fresh, RunningCount(resumed.size(), delivered - resumed.size()));
    EXPECT_TRUE(AllClear());
}

TEST_F(AudioTest, PlaybackWritesTheRecordingAndLetsItPlayOut)
{
    RecordReads(3);
    ASSERT_TRUE(PlayWithMonitor());
    EXPECT_EQ(device->Written(), lastRecording.Samples());
    // Playing to the end drains once; the stopped playback below drains zero times.
    EXPECT_EQ(device->Drains(), 1);
    EXPECT_TRUE(AllClear());
    EXPECT_EQ(device->StreamsOpen(), 0);
}

TEST_F(AudioTest, StopDuringPlaybackEndsItAfterTheCurrentWrite)
{
    device->SetDelay(0ms);
    RecordReads(40);
    // Forty writes at 20 ms each leave time to stop after the second write.
    device->SetDelay(20ms);
    CBackgroundCall monitor([this] { beginMonitorPlaying(&sync); });
    beginPlaying(&sync);
    ASSERT_TRUE(WaitUntil([&] { return device->Calls(Step::Write) >= 2; }));
    stopPlaying(&sync);
    ASSERT_TRUE(monitor.Finishes());

    const std::vector<float> recording = lastRecording.Samples();
    const std::vector<float> written = device->Written();
    EXPECT_LT(written.size(), recording.size());
    EXPECT_EQ(written.size() % 8192, 0u);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), recording.begin()));
    EXPECT_EQ(device->Drains(), 0);
    EXPECT_TRUE(AllClear());
}

TEST_F(AudioTest, AMonitorSeesAPlaybackOfNothing)
{
    ASSERT_TRUE(PlayWithMonitor());
    EXPECT_TRUE(device->Written().empty());
    EXPECT_TRUE(AllClear());
}

TEST_F(AudioTest, ASecondMonitorReturnsAtOnceWhileOneWaits)
{
    RecordReads(1);
    CBackgroundCall first([this] { beginMonitorPlaying(&sync); });
    ASSERT_TRUE(WaitUntil([&] { return sync.is_monitoring.load(); }));
    CBackgroundCall second([this] { beginMonitorPlaying(&sync); });
    EXPECT_TRUE(second.Finishes());
    // The first monitor must keep waiting until a playback begins.
    EXPECT_FALSE(first.Done());
    beginPlaying(&sync);
    EXPECT_TRUE(first.Finishes());
    EXPECT_TRUE(AllClear());
}

TEST_F(AudioTest, StopsWithNothingRunningChangeNothing)
{
    RecordReads(1);
    const std::vector<float> samples = lastRecording.Samples();
    const int opens = static_cast<int>(device->Opens().size());
    stopRecording(&sync);
    stopPlaying(&sync);
    EXPECT_TRUE(AllClear());
    EXPECT_EQ(lastRecording.Samples(), samples);
    EXPECT_EQ(static_cast<int>(device->Opens().size()), opens);
}

TEST_F(AudioTest, GlitchesDoNotEndRecordingOrPlayback)
{
    device->GlitchAt(Step::Read, 2);
    RecordReads(4);
    // The glitched read does not end recording, and every delivered sample is still held in order.
    EXPECT_EQ(lastRecording.Samples(), RunningCount(0, static_cast<std::size_t>(device->Delivered())));
    EXPECT_GE(lastRecording.SampleCount(), 4u * 8192);

    device->GlitchAt(Step::Write, 2);
    ASSERT_TRUE(PlayWithMonitor());
    EXPECT_EQ(device->Written(), lastRecording.Samples());
}

TEST_F(AudioTest, AQuickStopThenRecordFindsTheDeviceFree)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const int reads = device->Calls(Step::Read);
        beginRecording(&sync);
        ASSERT_TRUE(WaitUntil([&] { return device->Calls(Step::Read) > reads || !sync.is_recording; }));
        // The stream opened and read again each round, so the quick stop before it had freed the
        // device.
        ASSERT_TRUE(sync.is_recording) << LastAudioFailure();
        stopRecording(&sync);
    }
    EXPECT_EQ(device->StreamsOpen(), 0);
}

}  // namespace
