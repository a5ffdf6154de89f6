#pragma once
// The voice without a device: a thread that takes sample frames from the queue at the
// real-time rate while started. An empty queue is an underrun like on a device: the time
// passes as silence and is not caught up later.
#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

#include "platform/audio/AudioVoice.h"

namespace Platform {

class NullAudioVoice final : public AudioVoice {
public:
    explicit NullAudioVoice(uint32_t sampleRate);
    ~NullAudioVoice() override;

    void start() override;
    void stop() override;
    void setSampleRate(uint32_t sampleRate) override;
    bool isNull() const override { return true; }

private:
    void run();
    void restartClock();

    std::mutex clockMutex;
    std::condition_variable wake;
    bool running = false;
    bool ending = false;
    std::chrono::steady_clock::time_point clockStart;
    uint64_t framesTicked = 0;
    std::vector<float> scratch;
    std::thread thread;
};

} // namespace Platform
