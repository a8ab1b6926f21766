/*
 * Implements CAudioDevice by passing each call straight to the matching PortAudio function. Only
 * Initialize does more: before Pa_Initialize, it silences the ALSA and JACK libraries' own
 * printing once per process.
 */
#include "PortAudioDevice.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <mutex>

namespace {

// Handlers that drop every message, with the signatures ALSA and JACK expect.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietJack(const char*) {}

}  // namespace

PaError CPortAudioDevice::Initialize()
{
    // Looking for devices, the sound systems print dozens of lines on standard error
    // (more without a device); the program says itself what it found.
    static std::once_flag quiet;
    // call_once installs the handlers a single time, however many sessions initialise.
    std::call_once(quiet, [] {
        snd_lib_error_set_handler(QuietAlsa);
        jack_set_error_function(QuietJack);
        jack_set_info_function(QuietJack);
    });
    return Pa_Initialize();
}

PaError CPortAudioDevice::Terminate() { return Pa_Terminate(); }

PaDeviceIndex CPortAudioDevice::DefaultInputDevice() { return Pa_GetDefaultInputDevice(); }

PaDeviceIndex CPortAudioDevice::DefaultOutputDevice() { return Pa_GetDefaultOutputDevice(); }

const PaDeviceInfo* CPortAudioDevice::DeviceInfo(PaDeviceIndex device) { return Pa_GetDeviceInfo(device); }

PaError CPortAudioDevice::OpenStream(PaStream** stream, const PaStreamParameters* input,
                                     const PaStreamParameters* output, double sampleRate,
                                     unsigned long framesPerBuffer, PaStreamFlags flags)
{
    // The two nulls give no callback and no user data, which selects PortAudio's blocking mode
    // that ReadStream and WriteStream use.
    return Pa_OpenStream(stream, input, output, sampleRate, framesPerBuffer, flags, nullptr, nullptr);
}

PaError CPortAudioDevice::StartStream(PaStream* stream) { return Pa_StartStream(stream); }

PaError CPortAudioDevice::StopStream(PaStream* stream) { return Pa_StopStream(stream); }

PaError CPortAudioDevice::ReadStream(PaStream* stream, void* buffer, unsigned long frames)
{
    return Pa_ReadStream(stream, buffer, frames);
}

PaError CPortAudioDevice::WriteStream(PaStream* stream, const void* buffer, unsigned long frames)
{
    return Pa_WriteStream(stream, buffer, frames);
}

PaError CPortAudioDevice::CloseStream(PaStream* stream) { return Pa_CloseStream(stream); }

const char* CPortAudioDevice::ErrorText(PaError error) { return Pa_GetErrorText(error); }
