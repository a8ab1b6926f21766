/*
 * Injects one failure at each step of recording and playback on the scripted device, through a
 * table of cases. Each case must still end its thread and leave all sync flags clear. PortAudio
 * initialisations must match terminations, and no stream may stay open. Each case prints exactly
 * one stderr line starting with the expected text, and the recording keeps exactly the samples the
 * rules below say. A second test checks that a failed playback leaves no stop that would end the
 * next recording.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "AudioFixture.h"

namespace {

struct FailureCase {
    const char* name;
    bool recording;      // else playback
    Step step;
    // Which call of `step` fails: 1 fails the first call, and 2 lets one read or write of 8192
    // samples through before failing.
    int nth;
    bool beforeStart;    // the stream never started
    // Compared only as a prefix; the thread-start lines stop where the following text is not
    // fixed.
    const char* line;    // how the failure line starts
};

const FailureCase kFailures[] = {
    {"record/initialise", true, Step::Initialize, 1, true, "audio record: cannot initialise PortAudio: scripted failure"},
    {"record/no device", true, Step::DeviceLookup, 1, true, "audio record: no default input device"},
    {"record/open", true, Step::Open, 1, true, "audio record: cannot open the input stream: scripted failure"},
    {"record/start", true, Step::Start, 1, true, "audio record: cannot start the input stream: scripted failure"},
    {"record/read", true, Step::Read, 2, false, "audio record: cannot read from the input stream: scripted failure"},
    {"record/thread", true, Step::ThreadStart, 1, true, "audio record: cannot start the thread: "},
    {"play/initialise", false, Step::Initialize, 1, true, "audio play: cannot initialise PortAudio: scripted failure"},
    {"play/no device", false, Step::DeviceLookup, 1, true, "audio play: no default output device"},
    {"play/open", false, Step::Open, 1, true, "audio play: cannot open the output stream: scripted failure"},
    {"play/start", false, Step::Start, 1, true, "audio play: cannot start the output stream: scripted failure"},
    {"play/write", false, Step::Write, 2, false, "audio play: cannot write to the output stream: scripted failure"},
    {"play/thread", false, Step::ThreadStart, 1, true, "audio play: cannot start the thread: "},
};

// Counts the lines that begin with "audio "; rfind with position 0 tests only for a prefix.
int AudioLines(const std::string& text)
{
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.rfind("audio ", 0) == 0;
    return count;
}

class AudioFailureTest : public AudioTest {
protected:
    // Runs the failing case to its end; every wait must come back.
    void RunFailing(const FailureCase& failure, bool resume)
    {
        // The recording thread is left to end on its own after the failure. stopRecording then
        // runs in the background, so a hang shows as a failed Finishes and not as a stuck test.
        if (failure.recording) {
            resume ? resumeRecording(&sync) : beginRecording(&sync);
            ASSERT_TRUE(WaitUntil([&] { return !sync.is_recording; })) << "the record thread did not end";
            CBackgroundCall stop([this] { stopRecording(&sync); });
            ASSERT_TRUE(stop.Finishes());
        } else {
            ASSERT_TRUE(PlayWithMonitor()) << "the monitor did not return";
        }
    }
};

TEST_F(AudioFailureTest, EveryFailureEndsItsThreadCleanlyAndSaysWhere)
{
    for (const FailureCase& failure : kFailures) {
        for (const bool resume : {false, true}) {
            // Resume exists only for recording, so playback cases run once.
            if (resume && !failure.recording)
                continue;
            SCOPED_TRACE(std::string(failure.name) + (resume ? " (resumed)" : ""));
            // Each case first records two reads, so there is a recording to keep or lose and to
            // play.
            RecordReads(2);
            ASSERT_TRUE(WaitUntilAudioIdle(10s));
            const std::vector<float> earlier = lastRecording.Samples();
            const int deliveredBefore = device->Delivered();
            const std::size_t writtenBefore = device->Written().size();

            device->FailAt(failure.step, failure.nth);
            testing::internal::CaptureStderr();
            RunFailing(failure, resume);
            // The idle wait and stderr capture end before any ASSERT, so a failure cannot return
            // with stderr still captured.
            const bool idle = WaitUntilAudioIdle(10s);
            const std::string errors = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(idle);

            EXPECT_TRUE(AllClear());
            EXPECT_EQ(device->Initialized(), device->Terminated());
            EXPECT_EQ(device->StreamsOpen(), 0);
            EXPECT_EQ(device->Misuses(), 0);
            // The failure text must start with the case's line.
            EXPECT_EQ(LastAudioFailure().rfind(failure.line, 0), 0u) << LastAudioFailure();
            EXPECT_EQ(AudioLines(errors), 1) << errors;

            if (failure.recording) {
                // What was held stays unless the stream started; what was read is kept.
                std::vector<float> expected = failure.beforeStart || resume ? earlier : std::vector<float>{};
                // The device delivers a running count, so the samples read during this case are
                // the count from deliveredBefore onward.
                const std::vector<float> read =
                    RunningCount(deliveredBefore, device->Delivered() - deliveredBefore);
                expected.insert(expected.end(), read.begin(), read.end());
                EXPECT_EQ(lastRecording.Samples(), expected);
                // Read failures are at the second call, so exactly one read of 8192 samples got
                // through.
                EXPECT_EQ(read.size(), failure.beforeStart ? 0u : 8192u);
            } else {
                EXPECT_EQ(lastRecording.Samples(), earlier);
                // The write failure is at the second call, so exactly one write of 8192 samples
                // reached the device.
                EXPECT_EQ(device->Written().size() - writtenBefore, failure.beforeStart ? 0u : 8192u);
            }
        }
    }
}

TEST_F(AudioFailureTest, AFailedThreadLeavesNoStopForTheNext)
{
    // Three reads give playback more than one write, so the second write has something to fail on.
    RecordReads(3);
    device->FailAt(Step::Write, 2);
    CBackgroundCall monitor([this] { beginMonitorPlaying(&sync); });
    beginPlaying(&sync);
    stopPlaying(&sync);
    ASSERT_TRUE(monitor.Finishes());
    EXPECT_TRUE(AllClear());

    const int reads = device->Calls(Step::Read);
    beginRecording(&sync);
    // More than one read after the new begin shows the recording outlived its first read rather
    // than being ended by a leftover stop.
    EXPECT_TRUE(WaitUntil([&] { return device->Calls(Step::Read) > reads + 1; }));
    EXPECT_TRUE(sync.is_recording);
}

}  // namespace
