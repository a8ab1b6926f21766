/*
 * Holds the bodies of the record and play threads. Each opens a CAudioSession on the default input
 * or output. It then moves whole 4096-frame blocks between the stream and lastRecording until the
 * stop flag rises, the recording ends or a call fails. It releases the stream and PortAudio before
 * FinishRecordThread or FinishPlayThread clears its flag. Failures become one line on standard
 * error, kept for LastAudioFailure.
 */
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

#include "AudioControl.h"
#include "AudioDevice.h"
#include "AudioRecorder.h"
#include "WholeWrite.h"

namespace {
enum class Direction { Input, Output };

// PortAudio's initialise and terminate are not safe to run at once on two threads.
// Never destroyed, as detached threads take it on their way out.
std::mutex& PortAudioLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

// Guards LastFailure, which both threads may set while a caller reads it.
std::mutex& FailureLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::string& LastFailure()
{
    static auto* failure = new std::string;
    return *failure;
}

// One thread's hold on PortAudio and its stream, released in reverse order before
// the thread clears its flags, so that the next thread finds the device free.
class CAudioSession {
public:
    explicit CAudioSession(const char* thread) : m_device(CurrentAudioDevice()), m_thread(thread) {}
    ~CAudioSession() { Release(); }
    CAudioSession(const CAudioSession&) = delete;
    CAudioSession& operator=(const CAudioSession&) = delete;

    // Initialises PortAudio, then opens and starts a stream on the default device.
    bool Open(Direction direction)
    {
        PaError error;
        {
            std::lock_guard<std::mutex> lock(PortAudioLock());
            error = m_device->Initialize();
        }
        if (error != paNoError)
            return Fail("cannot initialise PortAudio", error);
        // Set only after success, so Release terminates PortAudio only when this session
        // initialised it.
        m_initialised = true;

        const bool input = direction == Direction::Input;
        const std::string stream = input ? "input stream" : "output stream";
        const PaDeviceIndex device = input ? m_device->DefaultInputDevice() : m_device->DefaultOutputDevice();
        // paNoDevice is checked first so DeviceInfo is never asked about it; either way a missing
        // default ends the open.
        const PaDeviceInfo* info = device == paNoDevice ? nullptr : m_device->DeviceInfo(device);
        if (!info)
            return Fail(input ? "no default input device" : "no default output device");

        const PaStreamParameters parameters{device, kAudioChannels, paFloat32,
                                            input ? info->defaultLowInputLatency : info->defaultLowOutputLatency,
                                            nullptr};
        // Only one of input and output is given, so the stream runs in one direction. Its buffer
        // is kFramesPerRead, the size every read and write moves.
        error = m_device->OpenStream(&m_stream, input ? &parameters : nullptr, input ? nullptr : &parameters,
                                     kAudioSampleRate, kFramesPerRead, paClipOff);
        if (error != paNoError) {
            // Cleared so Release does not close whatever the failed open left in the pointer.
            m_stream = nullptr;
            return Fail("cannot open the " + stream, error);
        }
        if (!m_stream)
            return Fail("cannot open the " + stream + ": no stream returned");

        error = m_device->StartStream(m_stream);
        if (error != paNoError)
            return Fail("cannot start the " + stream, error);
        return true;
    }

    // False, the failure reported, unless the read or write moved the whole buffer
    // (an overflow or underflow is only a glitch).
    bool Read(float* samples)
    {
        return Moved(m_device->ReadStream(m_stream, samples, kFramesPerRead), paInputOverflowed,
                     "cannot read from the input stream");
    }
    bool Write(const float* samples)
    {
        return Moved(m_device->WriteStream(m_stream, samples, kFramesPerRead), paOutputUnderflowed,
                     "cannot write to the output stream");
    }
    // Lets the samples already written play out.
    void Drain() { m_device->StopStream(m_stream); }

    // Closes the stream before terminating PortAudio; the cleared members make a second call, as
    // from the destructor, do nothing.
    void Release()
    {
        if (m_stream)
            m_device->CloseStream(m_stream);
        m_stream = nullptr;
        if (m_initialised) {
            std::lock_guard<std::mutex> lock(PortAudioLock());
            m_device->Terminate();
        }
        m_initialised = false;
    }

private:
    bool Moved(PaError error, PaError glitch, const char* step)
    {
        // Fail returns false, so the result is true only for success or the glitch code; for
        // example, paInputOverflowed on a read keeps recording going.
        return error == paNoError || error == glitch || Fail(step, error);
    }

    bool Fail(const std::string& what, PaError error)
    {
        const char* text = m_device->ErrorText(error);
        return Fail(what + ": " + (text ? text : "error " + std::to_string(error)));
    }

    bool Fail(const std::string& what)
    {
        ReportAudioFailure("audio " + m_thread + ": " + what);
        return false;
    }

    std::shared_ptr<CAudioDevice> m_device;
    std::string m_thread;
    bool m_initialised = false;
    PaStream* m_stream = nullptr;
};

void RecordUntilStopped(CAudioSession& session, const AudioSyncData& sync)
{
    // Reached only once the stream has started, so a failed open leaves the old recording in
    // place.
    if (!resumeFromPause)
        lastRecording.Clear();
    // Cleared at once, so a later record thread replaces the recording unless a resume sets the
    // flag again.
    resumeFromPause = false;
    while (!sync.stop) {
        // A fresh block for each read, so snapshots taken for playing or saving keep sharing the
        // blocks already appended.
        auto block = std::make_shared<CRecording::Block>();
        if (!session.Read(block->data()))
            return;
        lastRecording.Append(std::move(block));
    }
}

void PlayRecording(CAudioSession& session, const AudioSyncData& sync)
{
    // The snapshot fixes the blocks at the start; blocks a recording appends later are not played.
    for (const auto& block : lastRecording.Snapshot()) {
        if (sync.stop)
            return;
        if (!session.Write(block->data()))
            return;
    }
    // Reached only when every block was written; a stop or a failed write skips waiting for the
    // playout.
    session.Drain();
}
}  // namespace

void ReportAudioFailure(const std::string& line)
{
    WriteWhole(STDERR_FILENO, line + "\n");
    std::lock_guard<std::mutex> lock(FailureLock());
    LastFailure() = line;
}

std::string LastAudioFailure()
{
    std::lock_guard<std::mutex> lock(FailureLock());
    return LastFailure();
}

void* record(void* argument)
{
    auto* sync = static_cast<AudioSyncData*>(argument);
    {
        CAudioSession session("record");
        if (session.Open(Direction::Input))
            RecordUntilStopped(session, *sync);
    }
    // After the session's scope, so PortAudio is released before the flags let a new thread claim
    // it.
    FinishRecordThread(sync);
    return nullptr;
}

void* play(void* argument)
{
    auto* sync = static_cast<AudioSyncData*>(argument);
    {
        CAudioSession session("play");
        if (session.Open(Direction::Output))
            PlayRecording(session, *sync);
    }
    FinishPlayThread(sync);
    return nullptr;
}
