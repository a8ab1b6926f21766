#include <gtest/gtest.h>

#include <filesystem>

#include "AudioFixture.h"
#include "PortAudioDevice.h"
#include "TempFolder.h"

namespace {

// With a sound device this records and plays a moment of it; without one (as on a
// build machine) each thread reports the missing device and ends. Either way nothing
// hangs and the file holds whole reads.
TEST_F(AudioTest, TheSystemsPortAudioRecordsPlaysAndSavesWithOrWithoutADevice)
{
    UseAudioDevice(nullptr);
    beginRecording(&sync);
    ASSERT_TRUE(WaitUntil([&] { return !sync.is_recording || lastRecording.SampleCount() >= 2 * kSamplesPerRead; }));
    stopRecording(&sync);
    EXPECT_FALSE(sync.is_recording);

    ASSERT_TRUE(PlayWithMonitor());
    ASSERT_TRUE(WaitUntilAudioIdle(10s));
    EXPECT_TRUE(AllClear());

    CTempFolder folder;
    const std::string path = folder.Path("real.raw");
    ASSERT_EQ(saveAudio(path), 0);
    EXPECT_EQ(std::filesystem::file_size(path), lastRecording.SampleCount() * sizeof(float));
    EXPECT_EQ(std::filesystem::file_size(path) % 32768, 0u);
}

// The program's own lines say what was found; the sound systems' probing says nothing.
TEST(RealPortAudio, LookingForDevicesPrintsNothingOnStandardError)
{
    CPortAudioDevice device;
    testing::internal::CaptureStderr();
    const PaError started = device.Initialize();
    device.DefaultInputDevice();
    device.DefaultOutputDevice();
    if (started == paNoError)
        device.Terminate();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
