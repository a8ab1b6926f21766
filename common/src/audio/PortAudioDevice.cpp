#include "PortAudioDevice.h"

PaError CPortAudioDevice::Initialize() { return Pa_Initialize(); }

PaError CPortAudioDevice::Terminate() { return Pa_Terminate(); }

PaDeviceIndex CPortAudioDevice::DefaultInputDevice() { return Pa_GetDefaultInputDevice(); }

PaDeviceIndex CPortAudioDevice::DefaultOutputDevice() { return Pa_GetDefaultOutputDevice(); }

const PaDeviceInfo* CPortAudioDevice::DeviceInfo(PaDeviceIndex device) { return Pa_GetDeviceInfo(device); }

PaError CPortAudioDevice::OpenStream(PaStream** stream, const PaStreamParameters* input,
                                     const PaStreamParameters* output, double sampleRate,
                                     unsigned long framesPerBuffer, PaStreamFlags flags)
{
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
