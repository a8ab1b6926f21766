#pragma once
// Tests of the recorder on the scripted device: a fresh device and recording per
// test; at the end every audio thread must have ended.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "AudioRecorder.h"
#include "ScriptedAudioDevice.h"
#include "WaitUntil.h"

using Step = CScriptedAudioDevice::Step;
using namespace std::chrono_literals;

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device->SetDelay(1ms);
        m_previous = UseAudioDevice(device);
        lastRecording.Clear();
        resumeFromPause = false;
    }

    void TearDown() override
    {
        stopPlaying(&sync);
        stopRecording(&sync);
        const bool idle = WaitUntilAudioIdle(10s);
        EXPECT_TRUE(idle) << "an audio thread still runs";
        UseAudioDevice(m_previous);
        if (!idle)
            m_sync.release();  // a thread may still use it
    }

    bool AllClear() const
    {
        return !sync.is_playing && !sync.is_recording && !sync.is_monitoring && !sync.stop && !resumeFromPause;
    }

    // Records until at least `reads` reads have been delivered, then stops.
    void RecordReads(int reads, bool resume = false)
    {
        const int before = device->Calls(Step::Read);
        resume ? resumeRecording(&sync) : beginRecording(&sync);
        ASSERT_TRUE(WaitUntil([&] { return device->Calls(Step::Read) >= before + reads || !sync.is_recording; }));
        stopRecording(&sync);
    }

    // The page's pair: a monitor on one thread, beginPlaying on another; returns
    // once the monitor has (false if it did not within the deadline).
    bool PlayWithMonitor()
    {
        CBackgroundCall monitor([this] { beginMonitorPlaying(&sync); });
        beginPlaying(&sync);
        return monitor.Finishes();
    }

    std::shared_ptr<CScriptedAudioDevice> device = std::make_shared<CScriptedAudioDevice>();

private:
    std::unique_ptr<AudioSyncData> m_sync = std::make_unique<AudioSyncData>();
    std::shared_ptr<CAudioDevice> m_previous;

protected:
    AudioSyncData& sync = *m_sync;
};

// 0, 1, 2, ... as the scripted device delivers them.
inline std::vector<float> RunningCount(std::size_t from, std::size_t count)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(from + i);
    return samples;
}
