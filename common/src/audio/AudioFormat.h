#pragma once
// The one format of recording, playback and the raw audio file: interleaved stereo
// 32-bit floats at 44100 frames a second, moved 4096 frames at a time.

#include <cstddef>

constexpr int kAudioChannels = 2;
constexpr double kAudioSampleRate = 44100.0;
constexpr unsigned long kFramesPerRead = 4096;
constexpr std::size_t kSamplesPerRead = kFramesPerRead * kAudioChannels;
