/*
 * Keeps the block queue that both kinds of voice play from. Producers add blocks with submit() and
 * the playing side drains them through pull(), while one mutex covers queue, volume, peaks, frame
 * counter and callback. The queue stores pointers to the caller's memory, not copies of it.
 */
#include "platform/audio/AudioVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace Platform {

AudioVoice::~AudioVoice() = default;

void AudioVoice::submit(const void* data, size_t bytes)
{
    // An incomplete last frame is cut off: with 8-byte frames, 1003 bytes become 1000. A block
    // with nothing left is not queued and so never reports an end.
    bytes -= bytes % kFrameBytes;
    if (!data || bytes == 0)
        return;
    std::lock_guard lock(mutex);
    queue.push_back({static_cast<const uint8_t*>(data), bytes, 0});
}

void AudioVoice::flush()
{
    std::lock_guard lock(mutex);
    queue.clear();
}

void AudioVoice::setVolume(float value)
{
    std::lock_guard lock(mutex);
    volume = std::clamp(value, 0.0f, 1.0f);
}

void AudioVoice::setBufferEndCallback(BufferEnd callback)
{
    std::lock_guard lock(mutex);
    bufferEnd = std::move(callback);
}

uint32_t AudioVoice::buffersQueued() const
{
    std::lock_guard lock(mutex);
    return uint32_t(queue.size());
}

uint64_t AudioVoice::framesPlayed() const
{
    std::lock_guard lock(mutex);
    return played;
}

AudioVoice::Levels AudioVoice::takeLevels()
{
    std::lock_guard lock(mutex);
    // Reading and clearing are one step under the lock, so a peak is neither lost between two
    // calls nor reported twice.
    return std::exchange(levels, Levels{});
}

// A request may span blocks. With blocks of 100 and 300 frames queued, a request for 256 finishes
// the first and takes 156 from the second, whose offset becomes 1248 bytes. If the queue runs dry
// the result is smaller than frames and the rest of out is left untouched.
size_t AudioVoice::pull(float* out, size_t frames)
{
    size_t moved = 0;
    int finished = 0;
    BufferEnd callback;
    {
        // Copying under the lock is what lets flush() promise that no block is in use.
        std::lock_guard lock(mutex);
        while (moved < frames && !queue.empty()) {
            Block& block = queue.front();
            size_t available = (block.bytes - block.offset) / kFrameBytes;
            size_t take = std::min(available, frames - moved);
            if (out) {
                float* target = out + moved * kChannels;
                std::memcpy(target, block.data + block.offset, take * kFrameBytes);
                for (size_t i = 0; i < take * kChannels; ++i) {
                    target[i] *= volume;
                    float& peak = levels.peak[i % kChannels];
                    peak = std::max(peak, std::fabs(target[i]));
                }
            }
            block.offset += take * kFrameBytes;
            moved += take;
            if (block.offset >= block.bytes) {
                queue.pop_front();
                ++finished;
            }
        }
        played += moved;
        if (finished)
            callback = bufferEnd;
    }
    // Called after the lock is released, so the callback may call submit() or buffersQueued()
    // without blocking on the mutex. It runs once per finished block.
    if (callback)
        for (int i = 0; i < finished; ++i)
            callback();
    return moved;
}

} // namespace Platform
