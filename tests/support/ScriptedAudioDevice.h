/*
 * Every scripted step goes through Fails, which counts the call under the one mutex and compares
 * it with the target that FailAt set; GlitchAt works the same way against the count already taken.
 * OpenStream records each successful open in m_opens, and the stream handle it returns is that
 * entry's 1-based position, so Index maps a handle back to its Opened record. ReadStream and
 * WriteStream move two interleaved float channels per frame. Pace sleeps before the mutex is
 * taken, so a slow read or write does not hold up calls from other threads.
 */
#pragma once
// An audio device for tests: it delivers a running count as samples (0, 1, 2, ...
// across every read), keeps every sample written to it, paces reads and writes by a
// set delay, records how its streams were opened, and fails on request at any step.
// Put in place with UseAudioDevice; safe to call from any thread.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "AudioDevice.h"

class CScriptedAudioDevice : public CAudioDevice {
public:
    enum class Step { Initialize, DeviceLookup, Open, Start, Read, Write, ThreadStart };

    // ErrorText answers this code with its own text, so a test can tell a scripted failure from
    // one the device reports for misuse.
    static constexpr PaError kScriptedError = paInternalError;
    // The only indexes DeviceInfo knows; both share the one m_info.
    static constexpr PaDeviceIndex kInputDevice = 3;
    static constexpr PaDeviceIndex kOutputDevice = 5;
    static constexpr double kLowInputLatency = 0.0125;
    static constexpr double kLowOutputLatency = 0.0375;

    // One record per successful OpenStream, holding whichever of the input or output parameters
    // was given.
    struct Opened {
        bool input = false;
        PaStreamParameters parameters{};
        double sampleRate = 0.0;
        unsigned long framesPerBuffer = 0;
        PaStreamFlags flags = 0;
    };

    CScriptedAudioDevice()
    {
        m_info.name = "scripted";
        m_info.maxInputChannels = 2;
        m_info.maxOutputChannels = 2;
        m_info.defaultLowInputLatency = kLowInputLatency;
        m_info.defaultLowOutputLatency = kLowOutputLatency;
        m_info.defaultSampleRate = 44100.0;
    }

    // The nth call of the step from now on fails (for Read and Write counted over all
    // streams; 1 = the next one). A device lookup that fails finds no device.
    void FailAt(Step step, int nth = 1)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The target is an absolute call number. After 4 reads, FailAt(Read, 2) stores 6, so the
        // 6th read overall fails. Each step keeps one target, so a later call replaces an earlier
        // one.
        m_failAt[step] = Count(step) + nth;
    }
    // The nth read (write) from now on reports an overflow (underflow) but moves its buffer.
    void GlitchAt(Step step, int nth = 1)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A scripted read or write that also fails returns before the glitch check, so no glitch
        // is reported for it.
        m_glitchAt[step] = Count(step) + nth;
    }
    void SetDelay(std::chrono::milliseconds delay)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_delay = delay;
    }

    int Calls(Step step) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return Count(step);
    }
    int Initialized() const { return Locked(m_initialized); }
    int Terminated() const { return Locked(m_terminated); }
    // Initialize or Terminate entered while another ran.
    bool InitializeOverlapped() const { return m_overlapped; }
    int StreamsOpen() const { return static_cast<int>(Locked(m_open).size()); }
    int Drains() const { return Locked(m_drains); }
    // Calls on a stream that is not open (closed twice, read after close, ...).
    int Misuses() const { return Locked(m_misuses); }
    std::vector<Opened> Opens() const { return Locked(m_opens); }
    std::vector<float> Written() const { return Locked(m_written); }
    // The samples the successful reads delivered: 0 .. Delivered()-1.
    int Delivered() const { return Locked(m_nextSample); }

    PaError Initialize() override
    {
        // m_inside is kept outside the mutex so that overlapping callers can see each other. The 1
        // ms sleep widens the window in which a second caller is caught; Terminate has no such
        // sleep.
        if (m_inside.fetch_add(1) != 0)
            m_overlapped = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_inside.fetch_sub(1);
        std::lock_guard<std::mutex> lock(m_mutex);
        // A failed Initialize is still counted in Calls but not in Initialized, so a later
        // Terminate can come back as paNotInitialized.
        if (Fails(Step::Initialize))
            return kScriptedError;
        ++m_initialized;
        return paNoError;
    }
    PaError Terminate() override
    {
        if (m_inside.fetch_add(1) != 0)
            m_overlapped = true;
        m_inside.fetch_sub(1);
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_terminated;
        // Every call is counted, even one that returns paNotInitialized.
        return m_terminated > m_initialized ? paNotInitialized : paNoError;
    }
    PaDeviceIndex DefaultInputDevice() override { return Lookup(kInputDevice); }
    PaDeviceIndex DefaultOutputDevice() override { return Lookup(kOutputDevice); }
    const PaDeviceInfo* DeviceInfo(PaDeviceIndex device) override
    {
        return device == kInputDevice || device == kOutputDevice ? &m_info : nullptr;
    }
    PaError OpenStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                       double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (Fails(Step::Open))
            return kScriptedError;
        // Exactly one direction per stream; passing both or neither is refused after the call is
        // already counted.
        if ((input == nullptr) == (output == nullptr))
            return paInvalidDevice;
        // Like a sound card, one stream of each direction at a time.
        for (PaStream* open : m_open)
            if (m_opens[Index(open)].input == (input != nullptr))
                return paDeviceUnavailable;
        m_opens.push_back({input != nullptr, input ? *input : *output, sampleRate, framesPerBuffer, flags});
        *stream = reinterpret_cast<PaStream*>(static_cast<std::intptr_t>(m_opens.size()));
        m_open.insert(*stream);
        return paNoError;
    }
    PaError StartStream(PaStream* stream) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!IsOpen(stream))
            return paBadStreamPtr;
        return Fails(Step::Start) ? kScriptedError : paNoError;
    }
    PaError StopStream(PaStream* stream) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted before the open check, so stopping a closed stream counts both as a drain and as
        // a misuse.
        ++m_drains;
        return IsOpen(stream) ? paNoError : paBadStreamPtr;
    }
    PaError ReadStream(PaStream* stream, void* buffer, unsigned long frames) override
    {
        Pace();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!IsOpen(stream))
            return paBadStreamPtr;
        if (Fails(Step::Read))
            return kScriptedError;
        auto* samples = static_cast<float*>(buffer);
        // Two channels per frame. After 4 samples, reading 3 frames writes 4 to 9 and leaves
        // m_nextSample at 10.
        for (unsigned long i = 0; i < frames * 2; ++i)
            samples[i] = static_cast<float>(m_nextSample++);
        // The samples are delivered and the count moves on even when an overflow is reported.
        return Glitches(Step::Read) ? paInputOverflowed : paNoError;
    }
    PaError WriteStream(PaStream* stream, const void* buffer, unsigned long frames) override
    {
        Pace();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!IsOpen(stream))
            return paBadStreamPtr;
        if (Fails(Step::Write))
            return kScriptedError;
        const auto* samples = static_cast<const float*>(buffer);
        m_written.insert(m_written.end(), samples, samples + frames * 2);
        return Glitches(Step::Write) ? paOutputUnderflowed : paNoError;
    }
    PaError CloseStream(PaStream* stream) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!IsOpen(stream))
            return paBadStreamPtr;
        m_open.erase(stream);
        return paNoError;
    }
    const char* ErrorText(PaError error) override
    {
        // Any other code gets the text from PortAudio's own table.
        return error == kScriptedError ? "scripted failure" : Pa_GetErrorText(error);
    }
    int StartThread(ThreadRoutine routine, void* argument) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (Fails(Step::ThreadStart))
                return EAGAIN;
        }
        return CAudioDevice::StartThread(routine, argument);
    }

private:
    // Copies the value while holding the mutex; vectors and sets come back as snapshots, not as
    // live references.
    template <typename T>
    T Locked(const T& value) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return value;
    }

    // Uses find rather than operator[], so that a const query adds no entry to the map.
    int Count(Step step) const
    {
        const auto it = m_calls.find(step);
        return it == m_calls.end() ? 0 : it->second;
    }
    // Counts the call; true when it is the one scripted to fail.
    bool Fails(Step step)
    {
        // operator[] starts a step that has never been counted at zero before counting this call.
        const int call = ++m_calls[step];
        const auto it = m_failAt.find(step);
        return it != m_failAt.end() && it->second == call;
    }
    bool Glitches(Step step) const
    {
        const auto it = m_glitchAt.find(step);
        return it != m_glitchAt.end() && it->second == Count(step);
    }
    PaDeviceIndex Lookup(PaDeviceIndex device)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return Fails(Step::DeviceLookup) ? paNoDevice : device;
    }
    // Reverses the handle encoding in OpenStream; it is valid only for handles that OpenStream
    // returned.
    static std::size_t Index(PaStream* stream) { return reinterpret_cast<std::intptr_t>(stream) - 1; }
    // Every false answer is counted, so each call on a bad handle adds exactly one misuse.
    bool IsOpen(PaStream* stream)
    {
        if (m_open.count(stream))
            return true;
        ++m_misuses;
        return false;
    }
    void Pace() const
    {
        // The delay is read under the mutex, but the sleep runs without it.
        const auto delay = Locked(m_delay);
        if (delay.count() > 0)
            std::this_thread::sleep_for(delay);
    }

    mutable std::mutex m_mutex;
    PaDeviceInfo m_info{};
    // The number of Initialize or Terminate calls in progress right now.
    std::atomic<int> m_inside{0};
    std::map<Step, int> m_calls;
    std::map<Step, int> m_failAt;
    std::map<Step, int> m_glitchAt;
    std::chrono::milliseconds m_delay{0};
    int m_initialized = 0;
    int m_terminated = 0;
    std::atomic<bool> m_overlapped{false};
    int m_drains = 0;
    int m_misuses = 0;
    std::set<PaStream*> m_open;
    std::vector<Opened> m_opens;
    std::vector<float> m_written;
    int m_nextSample = 0;
};
