/*
 * Uses up the queue by the clock. One thread lives as long as the voice; start() and stop() only
 * change a flag that it watches under clockMutex. On each tick it works out the frames due and
 * pulls them into a scratch buffer instead of passing null, so the peak levels are measured here
 * too.
 */
#include "platform/audio/NullAudioVoice.h"

#include "platform/os/Thread.h"

namespace Platform {
namespace {
constexpr auto kTick = std::chrono::milliseconds(5);
}

std::unique_ptr<AudioVoice> AudioVoice::openNull(uint32_t sampleRate)
{
    return std::make_unique<NullAudioVoice>(sampleRate);
}

NullAudioVoice::NullAudioVoice(uint32_t sampleRate) : AudioVoice(sampleRate)
{
    thread = std::thread([this] { run(); });
}

NullAudioVoice::~NullAudioVoice()
{
    {
        // Set under the lock, so the change cannot slip in between the thread's test and its wait
        // and leave join() hanging.
        std::lock_guard lock(clockMutex);
        ending = true;
    }
    wake.notify_all();
    thread.join();
}

// The caller must hold clockMutex.
void NullAudioVoice::restartClock()
{
    clockStart = std::chrono::steady_clock::now();
    framesTicked = 0;
}

void NullAudioVoice::start()
{
    {
        std::lock_guard lock(clockMutex);
        if (running)
            return;
        running = true;
        restartClock();
    }
    wake.notify_all();
}

void NullAudioVoice::stop()
{
    std::lock_guard lock(clockMutex);
    running = false;
}

void NullAudioVoice::setSampleRate(uint32_t sampleRate)
{
    std::lock_guard lock(clockMutex);
    rate = sampleRate;
    // Without a restart the new rate would apply to time already counted: after 10 s at 48000, a
    // switch to 44100 would make 441000 frames due against 480000 ticked, and the unsigned
    // difference would wrap.
    restartClock();
}

void NullAudioVoice::run()
{
    setCurrentThreadName("NullAudioVoice");
    std::unique_lock lock(clockMutex);
    while (!ending) {
        if (!running) {
            wake.wait(lock, [this] { return running || ending; });
            continue;
        }
        wake.wait_for(lock, kTick, [this] { return !running || ending; });
        if (!running || ending)
            continue;
        // Frames due are counted from the start of the run, so tick jitter never adds up.
        auto elapsed = std::chrono::steady_clock::now() - clockStart;
        uint64_t due = uint64_t(std::chrono::duration<double>(elapsed).count() * rate.load());
        size_t frames = size_t(due - framesTicked);
        framesTicked = due;
        if (frames == 0)
            continue;
        scratch.resize(frames * kChannels);
        // Released because pull() may run the block-end callback, which could call start() or
        // stop(). Only this thread touches scratch.
        lock.unlock();
        pull(scratch.data(), frames);
        lock.lock();
    }
}

} // namespace Platform
