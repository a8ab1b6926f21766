#pragma once
// Everything the audio threads ask of the platform: PortAudio's blocking stream calls
// and the start of a detached thread. One device serves the whole process; tests put
// a scripted one in its place.

#include <portaudio.h>

#include <memory>

class CAudioDevice {
public:
    using ThreadRoutine = void* (*)(void*);

    virtual ~CAudioDevice() = default;

    virtual PaError Initialize() = 0;
    virtual PaError Terminate() = 0;
    virtual PaDeviceIndex DefaultInputDevice() = 0;
    virtual PaDeviceIndex DefaultOutputDevice() = 0;
    // Null for a device that does not exist.
    virtual const PaDeviceInfo* DeviceInfo(PaDeviceIndex device) = 0;
    virtual PaError OpenStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                               double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags) = 0;
    virtual PaError StartStream(PaStream* stream) = 0;
    // Returns once what was written has been played.
    virtual PaError StopStream(PaStream* stream) = 0;
    virtual PaError ReadStream(PaStream* stream, void* buffer, unsigned long frames) = 0;
    virtual PaError WriteStream(PaStream* stream, const void* buffer, unsigned long frames) = 0;
    virtual PaError CloseStream(PaStream* stream) = 0;
    virtual const char* ErrorText(PaError error) = 0;

    // Runs routine(argument) on a new thread that nobody joins. 0, or the error number.
    virtual int StartThread(ThreadRoutine routine, void* argument);
};

// The device threads started from now on use; returns the one it replaces. Null
// brings back PortAudio.
std::shared_ptr<CAudioDevice> UseAudioDevice(std::shared_ptr<CAudioDevice> device);
std::shared_ptr<CAudioDevice> CurrentAudioDevice();
