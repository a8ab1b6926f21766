/*
 * Drives the recorder's public calls from several threads at once against the scripted device,
 * with delays chosen so the calls overlap a running stream. The tests check that racing begins
 * open only one stream and that every monitor and playback call returns. A stop racing the end of
 * playback must not carry over to the next recording. Saves and plays during a recording must see
 * only whole reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "AudioFixture.h"
#include "TempFolder.h"

namespace {

// Counts the streams opened in one direction, input when `input` is true.
int OpensOf(const CScriptedAudioDevice& device, bool input)
{
    const auto opens = device.Opens();
    return static_cast<int>(std::count_if(opens.begin(), opens.end(), [&](const auto& o) { return o.input == input; }));
}

// Runs call on several threads at once, each `times` times.
template <typename Call>
void FromManyThreads(Call call, int times = 20)
{
    // Every thread spins until `go`, so all six start calling at about the same moment.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < times; ++i)
                call(t + i);
        });
    go = true;
    for (auto& thread : threads)
        thread.join();
}

TEST_F(AudioTest, BeginOrResumeWhilePlayingStartsNoRecording)
{
    RecordReads(5);
    // At 20 ms per write, five writes keep playback running while the begin and resume calls
    // arrive.
    device->SetDelay(20ms);
    CBackgroundCall monitor([this] { beginMonitorPlaying(&sync); });
    beginPlaying(&sync);
    ASSERT_TRUE(sync.is_playing);
    beginRecording(&sync);
    resumeRecording(&sync);
    EXPECT_FALSE(sync.is_recording);
    EXPECT_FALSE(resumeFromPause);
    stopPlaying(&sync);
    ASSERT_TRUE(monitor.Finishes());
    ASSERT_TRUE(WaitUntilAudioIdle(10s));
    // The one input open is RecordReads' own, so neither call opened another.
    EXPECT_EQ(OpensOf(*device, true), 1);
    EXPECT_TRUE(AllClear());
}

TEST_F(AudioTest, RacingBeginsAndResumesStartOneRecordThread)
{
    // Odd values resume and even ones begin, mixing both over six threads times twenty calls.
    FromManyThreads([this](int i) { i % 2 ? resumeRecording(&sync) : beginRecording(&sync); });
    EXPECT_TRUE(sync.is_recording);
    stopRecording(&sync);
    ASSERT_TRUE(WaitUntilAudioIdle(10s));
    EXPECT_EQ(OpensOf(*device, true), 1);
    EXPECT_EQ(device->Misuses(), 0);
    EXPECT_TRUE(AllClear());
}

TEST_F(AudioTest, RacingPlaysStartOnePlayThread)
{
    device->SetDelay(0ms);
    // The twenty reads are taken with no delay, then 50 ms per write makes playback last about a
    // second.
    RecordReads(20);
    device->SetDelay(50ms);  // so that the racers all come while it plays
    CBackgroundCall monitor([this] { beginMonitorPlaying(&sync); });
    // The monitor must be waiting before the racers call, so that their beginPlaying calls find
    // it.
    ASSERT_TRUE(WaitUntil([&] { return sync.is_monitoring.load(); }));
    FromManyThreads([this](int) { beginPlaying(&sync); }, 2);
    stopPlaying(&sync);
    ASSERT_TRUE(monitor.Finishes());
    ASSERT_TRUE(WaitUntilAudioIdle(10s));
    EXPECT_EQ(OpensOf(*device, false), 1);
    const std::vector<float> written = device->Written();
    const std::vector<float> recording = lastRecording.Samples();
    // Playback was stopped early, so what was written must be a leading part of the recording.
    ASSERT_LE(written.size(), recording.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), recording.begin()));
    EXPECT_TRUE(AllClear());
}

// Each playback request starts a monitor and a playback, in either order; a second
// request racing the end of the first one's playback may find that monitor gone, or
// be the monitor that sees that end. Every call of every request must still return.
TEST_F(AudioTest, PlaybackRequestsRacingTheEndOfTheOneBeforeAllReturn)
{
    RecordReads(1);
    device->SetDelay(0ms);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> go{false};
        std::vector<std::unique_ptr<CBackgroundCall>> calls;
        for (int request = 0; request < 2; ++request) {
            // Alternates by round and request, so both orders of construction occur.
            const bool monitorFirst = (round + request) % 2 == 0;
            for (int part = 0; part < 2; ++part)
                calls.push_back(std::make_unique<CBackgroundCall>([&, playback = (part == 0) != monitorFirst] {
                    while (!go)
                        std::this_thread::yield();
                    playback ? beginPlaying(&sync) : beginMonitorPlaying(&sync);
                }));
        }
        go = true;
        for (const auto& call : calls)
            ASSERT_TRUE(call->Finishes(5s));
        ASSERT_TRUE(WaitUntilAudioIdle(10s));
    }
    EXPECT_TRUE(AllClear());
}

TEST_F(AudioTest, AStopRacingTheEndOfPlaybackNeverReachesTheNextRecording)
{
    RecordReads(1);
    device->SetDelay(0ms);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> played{false};
        // Keeps calling stopPlaying until playback is over, so some stop can land just as it ends.
        CBackgroundCall stopper([&] {
            while (!played)
                stopPlaying(&sync);
        });
        ASSERT_TRUE(PlayWithMonitor());
        played = true;
        ASSERT_TRUE(stopper.Finishes());
        ASSERT_TRUE(WaitUntilAudioIdle(10s));
        // No stop may outlast the playback it was aimed at.
        EXPECT_FALSE(sync.stop);

        const int reads = device->Calls(Step::Read);
        beginRecording(&sync);
        EXPECT_TRUE(WaitUntil([&] { return device->Calls(Step::Read) > reads || !sync.is_recording; }));
        // A stray stop would end this recording before or at its first read.
        EXPECT_TRUE(sync.is_recording);
        stopRecording(&sync);
    }
}

TEST_F(AudioTest, PlayingAndSavingDuringARecordingSeeWholeReads)
{
    CTempFolder folder;
    const std::string path = folder.Path("during.raw");
    beginRecording(&sync);
    ASSERT_TRUE(WaitUntil([&] { return lastRecording.SampleCount() > 0; }));
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(saveAudio(path), 0);
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        const auto bytes = static_cast<std::size_t>(file.tellg());
        EXPECT_GT(bytes, 0u);
        // Each read is 8192 floats of 4 bytes, 32768 bytes, so the file size shows whether only
        // whole reads were saved.
        EXPECT_EQ(bytes % 32768, 0u);
    }
    ASSERT_TRUE(PlayWithMonitor());
    stopRecording(&sync);
    ASSERT_TRUE(WaitUntilAudioIdle(10s));

    const std::vector<float> written = device->Written();
    const std::vector<float> recording = lastRecording.Samples();
    EXPECT_EQ(written.size() % 8192, 0u);
    ASSERT_LE(written.size(), recording.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), recording.begin()));
    EXPECT_FALSE(device->InitializeOverlapped());
    EXPECT_EQ(device->Initialized(), device->Terminated());
    EXPECT_TRUE(AllClear());
}

TEST_F(AudioTest, AStopRecordingIsNotHeldByARecordingBegunAfterIt)
{
    RecordReads(1);
    for (int round = 0; round < 5; ++round) {
        beginRecording(&sync);
        CBackgroundCall stop([this] { stopRecording(&sync); });
        CBackgroundCall restart([this] {
            // Begins a new recording as soon as the stop has ended the old one; the stop call must
            // still return.
            WaitUntil([this] { return !sync.is_recording; });
            beginRecording(&sync);
        });
        ASSERT_TRUE(stop.Finishes());
        ASSERT_TRUE(restart.Finishes());
        stopRecording(&sync);
    }
    EXPECT_TRUE(AllClear());
}

}  // namespace
