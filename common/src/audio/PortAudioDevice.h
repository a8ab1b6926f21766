/*
 * Declares the PortAudio device that CurrentAudioDevice makes when no other has been chosen; each
 * override forwards to the PortAudio call of the same purpose.
 */
#pragma once
// The audio device of the running programs: the system's PortAudio library.

#include "AudioDevice.h"

// Holds no state of its own; every instance works on the one PortAudio library state.
class CPortAudioDevice : public CAudioDevice {
public:
    PaError Initialize() override;
    PaError Terminate() override;
    PaDeviceIndex DefaultInputDevice() override;
    PaDeviceIndex DefaultOutputDevice() override;
    const PaDeviceInfo* DeviceInfo(PaDeviceIndex device) override;
    PaError OpenStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                       double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags) override;
    PaError StartStream(PaStream* stream) override;
    PaError StopStream(PaStream* stream) override;
    PaError ReadStream(PaStream* stream, void* buffer, unsigned long frames) override;
    PaError WriteStream(PaStream* stream, const void* buffer, unsigned long frames) override;
    PaError CloseStream(PaStream* stream) override;
    const char* ErrorText(PaError error) override;
};
