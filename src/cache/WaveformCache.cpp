/*
 * Builds audio track summaries on the store's worker while lookups return at once. A miss in
 * getWaveform() queues buildWaveform(), which reads the track second by second from the audio
 * cache, stores the summary and posts an event. A cancelled build stores nothing, so a later
 * request can queue it again.
 */
#include "cache/WaveformCache.h"

#include <algorithm>

#include "cache/AudioCache.h"
#include "plugin/InputService.h"
#include "system/EventService.h"

namespace Cache {

WaveformCache::WaveformCache(AudioCache& audio, const SceneHooks& hooks)
    : audio(audio), hooks(hooks), saver(config, System::Config::userDocument()), store(0, kQueueBound)
{
    config.load(System::Config::userDocument());
    store.setMaxSize(uint64_t(std::max(megabytes, 0)));
}

WaveformCache::~WaveformCache()
{
    // Set before the stop so that a running build ends after its current second instead of
    // finishing the track.
    cancelBuilds.store(true);
    store.stop();
}

void WaveformCache::setMaxSize(int32_t size)
{
    megabytes = size;
    store.setMaxSize(uint64_t(std::max(size, 0)));
}

std::shared_ptr<Media::WaveformBuffer> WaveformCache::getWaveform(const std::u16string& file, int32_t track)
{
    const WaveformCacheKey key{Plugin::InputService::MakeMultiTrackFileName(file, track), 0};
    if (auto found = store.find(key))
        return found;
    // Queued and running builds together stay below the queue bound, so this never blocks.
    if (store.getPendingCount() < size_t(kQueueBound))
        store.preload(key, [this, key] { buildWaveform(key); });
    return nullptr;
}

bool WaveformCache::isCancelled()
{
    // Playback or an export counts as cancellation, so builds give way to it.
    return !store.getWorker().isRunning() || cancelBuilds.load() || (hooks.isMediaBusy && hooks.isMediaBusy());
}

void WaveformCache::buildWaveform(const WaveformCacheKey& key)
{
    if (isCancelled())
        return;
    auto* input = Plugin::InputService::get();
    auto file = input ? input->openInputFile(key.name, Plugin::InputService::kAudio) : nullptr;
    if (!file || isCancelled())
        return;
    const Plugin::InputFile::Info& info = file->getInfo();
    if (info.sampleRate <= 0 || info.sampleCount <= 0)
        return;
    // Rounded up so a partial last second gets its block: 44101 samples at 44100 Hz make 2.
    const int64_t seconds = (info.sampleCount + info.sampleRate - 1) / info.sampleRate;
    if (seconds > INT32_MAX / int64_t(Media::WaveformBuffer::kBytesPerBlock))
        return; // a length no real file has
    auto waveform = std::make_shared<Media::WaveformBuffer>();
    waveform->allocate(uint32_t(seconds));
    for (int32_t i = 0; i < int32_t(seconds); ++i) {
        const auto block = audio.getBlock(AudioCacheKey{key.name, i});
        waveform->setBlock(block.get(), i);
        if (isCancelled())
            return;
    }
    // Stored before the event goes out, so a listener that asks again can find the summary.
    store.put(key, waveform, uint64_t(uint32_t(seconds * Media::WaveformBuffer::kBytesPerBlock)));
    Event::EventService::postEventCommand(Event::EventCommand{Event::kCacheLoadFinished, {}});
}

void WaveformCache::cancelAndWait()
{
    cancelBuilds.store(true);
    // Queued builds still run but return at their first check. Clearing the flag before this wait
    // would let them build in full.
    store.getWorker().waitAll();
    cancelBuilds.store(false);
}

} // namespace Cache
