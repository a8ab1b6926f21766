/*
 * Keeps the process's one audio device choice behind a mutex. UseAudioDevice swaps in a
 * replacement and hands back the old one, and CurrentAudioDevice returns the current one.
 * StartThread is the default way any device starts a thread.
 */
#include "AudioDevice.h"

#include <pthread.h>

#include <mutex>

#include "PortAudioDevice.h"

namespace {
struct DeviceChoice {
    std::mutex mutex;
    std::shared_ptr<CAudioDevice> device;
};

// Never destroyed: a detached audio thread may still ask for it while the process exits.
DeviceChoice& Choice()
{
    static auto* choice = new DeviceChoice;
    return *choice;
}
}  // namespace

int CAudioDevice::StartThread(ThreadRoutine routine, void* argument)
{
    pthread_t thread;
    const int error = pthread_create(&thread, nullptr, routine, argument);
    if (error == 0)
        pthread_detach(thread);
    return error;
}

std::shared_ptr<CAudioDevice> UseAudioDevice(std::shared_ptr<CAudioDevice> device)
{
    DeviceChoice& choice = Choice();
    std::lock_guard<std::mutex> lock(choice.mutex);
    std::shared_ptr<CAudioDevice> previous = std::move(choice.device);
    choice.device = std::move(device);
    return previous;
}

std::shared_ptr<CAudioDevice> CurrentAudioDevice()
{
    DeviceChoice& choice = Choice();
    std::lock_guard<std::mutex> lock(choice.mutex);
    // Made on first use, and again after UseAudioDevice was given null, so callers never receive
    // an empty pointer.
    if (!choice.device)
        choice.device = std::make_shared<CPortAudioDevice>();
    return choice.device;
}
