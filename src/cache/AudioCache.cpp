/*
 * Reads audio at any rate and speed from a store of one-second source blocks. getAudio turns the
 * start into an exact integer position with mapPosition, then moves a SourceWalk over the blocks,
 * copying, interpolating or averaging depending on how far the source advances per output sample.
 * File blocks are loaded on demand through loadBlock. Scene blocks come from renders that
 * preloadAudio requests, so a scene is preloaded before it is read.
 */
#include "cache/AudioCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plugin/InputService.h"

namespace Cache {

namespace {

// Walks the source forward one sample at a time across its cached seconds. A second that
// cannot be had (past the end, a failed load) ends the walk.
class SourceWalk {
public:
    SourceWalk(AudioCache& cache, const std::u16string& name, const AudioCache::Mapped& m)
        : cache(cache), name(name), block(m.block), index(m.sampleInBlock), blockLength(m.blockLength)
    {
        fetch();
    }
    // A block shorter than blockLength, such as a source's last second, ends the walk at its own
    // length.
    bool valid() const { return current && index < current->getSamples(); }
    float sample(int32_t channel) const { return current->getChannel(channel)[index]; }
    bool advance()
    {
        if (++index >= blockLength) {
            ++block;
            index = 0;
            fetch();
        }
        return valid();
    }

private:
    void fetch() { current = cache.getBlock(AudioCacheKey{name, block}); }

    AudioCache& cache;
    // Held by reference, so the name has to outlive the walk.
    const std::u16string& name;
    int32_t block;
    int32_t index;
    const int32_t blockLength;
    // Shared ownership keeps the samples readable even if the store drops the block meanwhile.
    std::shared_ptr<Media::AudioBuffer> current;
};

struct Stereo {
    float v[2] = {0, 0};
};

Stereo read(const SourceWalk& walk) { return {{walk.sample(0), walk.sample(1)}}; }

// Fills out from the walk; returns the number of samples written before the source ran
// out (count when it did not).
int32_t walkCopy(SourceWalk& walk, float* out[2], int32_t count)
{
    for (int32_t j = 0; j < count; ++j) {
        out[0][j] = walk.sample(0);
        out[1][j] = walk.sample(1);
        if (!walk.advance())
            return j + 1;
    }
    return count;
}

// For a source that advances less than one sample per output. rem is the distance to the next
// source sample e, in 1/denominator units, and so gives the weight of the current one, c. From
// 24000 to 48000 Hz the step is 24000: the weights are 1 and 0.5, then rem reaches 0 and the pair
// moves on. As step is below denominator, one advance per output is enough.
int32_t walkInterpolate(SourceWalk& walk, float* out[2], int32_t count, const AudioCache::Mapped& m)
{
    int64_t rem = m.denominator - m.fraction;
    Stereo c = read(walk);
    if (!walk.advance())
        return -1; // not even the second sample: nothing to interpolate
    Stereo e = read(walk);
    const float denominator = float(m.denominator);
    for (int32_t j = 0; j < count; ++j) {
        const float weight = float(rem) / denominator;
        for (int ch = 0; ch < 2; ++ch)
            out[ch][j] = e.v[ch] + (c.v[ch] - e.v[ch]) * weight;
        rem -= m.step;
        if (rem <= 0) {
            rem += m.denominator;
            c = e;
            if (!walk.advance())
                return j + 1;
            e = read(walk);
        }
    }
    return count;
}

// For a source that advances more than one sample per output: each output is the mean of the
// source it spans, weighted by the share taken from each sample. From 48000 to 32000 Hz the first
// output takes 32000 and 16000 of its 48000 units (weights 2/3 and 1/3), the second 16000 and
// 32000. rem carries the unused part of a source sample over to the next output.
int32_t walkAverage(SourceWalk& walk, float* out[2], int32_t count, const AudioCache::Mapped& m)
{
    int64_t rem = m.denominator - m.fraction;
    for (int32_t j = 0; j < count; ++j) {
        int64_t budget = m.step;
        Stereo sum;
        while (budget > 0) {
            const int64_t take = std::min(budget, rem);
            const float weight = take == m.step ? 1.0f : float(take) / float(m.step);
            for (int ch = 0; ch < 2; ++ch)
                sum.v[ch] += walk.sample(ch) * weight;
            budget -= take;
            rem -= take;
            if (rem == 0) {
                rem = m.denominator;
                if (!walk.advance()) {
                    if (budget > 0)
                        return j; // this sample stays incomplete: silence from here on
                    // The source ended exactly where this output's span did, so the sample is
                    // complete and counts.
                    out[0][j] = sum.v[0];
                    out[1][j] = sum.v[1];
                    return j + 1;
                }
            }
        }
        out[0][j] = sum.v[0];
        out[1][j] = sum.v[1];
    }
    return count;
}

} // namespace

AudioCache::AudioCache(const SceneHooks& hooks)
    : hooks(hooks), saver(config, System::Config::userDocument()), store(0, kQueueBound)
{
    // The store starts with size 0 because the configured size is known only after this load has
    // filled megabytes.
    config.load(System::Config::userDocument());
    store.setMaxSize(uint64_t(std::max(megabytes, 0)));
}

// Loads capture this, so they are stopped before the members go.
AudioCache::~AudioCache() { store.stop(); }

void AudioCache::setMaxSize(int32_t size)
{
    megabytes = size;
    // A negative size would turn into a huge unsigned limit, so it is clamped for the store;
    // megabytes keeps the value as given.
    store.setMaxSize(uint64_t(std::max(size, 0)));
}

uint64_t AudioCache::entrySize(const Media::AudioBuffer& buffer)
{
    // Four bytes a sample, rounded up to a multiple of 32: 44100 samples take 176400 bytes,
    // counted as 176416.
    const uint64_t channelBytes = (uint64_t(uint32_t(buffer.getSamples())) * 4 + 31) / 32 * 32;
    return uint64_t(uint32_t(buffer.getChannels() * channelBytes));
}

// Positions are integers in units of 1/targetRate source samples, which keeps successive reads
// aligned without rounding drift. At 48000 from 44100 Hz, start 72000 gives p = 44100 * 72000,
// source sample 66150, hence block 1, sample 22050, fraction 0. Both rates are divisors and must
// be positive; getAudio and preloadAudio check that first. A negative speed maps like a positive
// one and only sets reverse.
AudioCache::Mapped AudioCache::mapPosition(int64_t start, int32_t targetRate, int32_t sourceRate, double offset,
    double speed)
{
    Mapped m;
    m.step = speed == 1.0 ? int64_t(sourceRate) : std::llabs(std::llround(double(sourceRate) * speed));
    int64_t p = m.step * start;
    if (offset != 0) {
        // The offset is in seconds of source, and one second is targetRate * sourceRate units.
        p += std::llround(double(uint64_t(uint32_t(targetRate)) * uint64_t(uint32_t(sourceRate))) * offset);
        if (p <= 0)
            p = 0;
    }
    if (p < 0)
        p = 0; // a start before the object: read from its beginning rather than a negative second
    const int64_t sourceSample = p / targetRate;
    m.block = int32_t(sourceSample / sourceRate);
    m.sampleInBlock = int32_t(sourceSample % sourceRate);
    m.fraction = p % targetRate;
    m.denominator = targetRate;
    m.blockLength = sourceRate;
    m.reverse = speed < 0;
    return m;
}

int32_t AudioCache::getSourceRate(const std::u16string& name)
{
    if (isSceneName(name)) {
        if (!hooks.findScene)
            return 0;
        // Missing sources and negative rates all come back as 0, so callers need a single test.
        const auto scene = hooks.findScene(getSceneIdFromName(name));
        return scene ? std::max(scene->audioRate, 0) : 0;
    }
    auto* input = Plugin::InputService::get();
    auto file = input ? input->openInputFile(name, Plugin::InputService::kAudio) : nullptr;
    return file ? std::max(file->getInfo().sampleRate, 0) : 0;
}

void AudioCache::loadBlock(const AudioCacheKey& key)
{
    auto* input = Plugin::InputService::get();
    auto file = input ? input->openInputFile(key.name, Plugin::InputService::kAudio) : nullptr;
    if (!file)
        return;
    // A failed open or read puts nothing into the store.
    std::shared_ptr<Media::AudioBuffer> block = file->readAudio(key.index);
    if (block)
        store.put(key, block, entrySize(*block));
}

std::shared_ptr<Media::AudioBuffer> AudioCache::getBlock(const AudioCacheKey& key)
{
    if (key.index < 0)
        return nullptr;
    if (isSceneName(key.name))
        return SceneHooks::getScene(store, key, hooks.deliversSceneAudio); // delivered by the scene's audio render
    // The key is captured by value, so the load does not depend on the caller's reference.
    return store.get(key, [this, key] { loadBlock(key); });
}

std::unique_ptr<Media::AudioBuffer> AudioCache::getAudio(const std::u16string& file, int32_t track,
    Position position, int32_t count, double offset, double speed)
{
    const std::u16string name = Plugin::InputService::MakeMultiTrackFileName(file, track);
    const int32_t rate = getSourceRate(name);
    if (rate <= 0 || position.targetRate <= 0)
        return nullptr;
    auto output = std::make_unique<Media::AudioBuffer>();
    output->allocate(std::max(count, 0), 2);
    // The early returns below hand this buffer out as it is, so it has to be silent already.
    output->clear();
    if (count <= 0)
        return output;

    const Mapped m = mapPosition(position.start, position.targetRate, rate, offset, speed);
    // Speed 0, or one so small that the step rounds to 0, gives silence and not a held sample.
    if (m.step == 0)
        return output;
    SourceWalk walk(*this, name, m);
    if (!walk.valid())
        return output;
    float* out[2] = {output->getChannel(0), output->getChannel(1)};
    int32_t written;
    // Equal means one source sample per output, whatever the two rates are: 96000 Hz at speed 0.5
    // into 48000 Hz is a plain copy, while 48000 Hz at speed 2 has step 96000 and is averaged.
    if (m.step == m.denominator)
        written = walkCopy(walk, out, count);
    else if (m.step < m.denominator)
        written = walkInterpolate(walk, out, count, m);
    else
        written = walkAverage(walk, out, count, m);
    if (written < 0) {
        output->clear();
        return output;
    }
    output->clearFrom(written);
    // Only the written part is turned, so silence after the source's end stays at the end.
    if (m.reverse) {
        // Read forward, played backward: what was read turns around in place.
        std::reverse(out[0], out[0] + written);
        std::reverse(out[1], out[1] + written);
    }
    return output;
}

// Maps both ends of the range exactly as getAudio does and requests every second between them.
void AudioCache::preloadAudio(const std::u16string& file, int32_t track, Position position, int32_t count,
    double offset, double speed)
{
    const std::u16string name = Plugin::InputService::MakeMultiTrackFileName(file, track);
    const int32_t rate = getSourceRate(name);
    if (rate <= 0 || position.targetRate <= 0)
        return;
    const int32_t first = mapPosition(position.start, position.targetRate, rate, offset, speed).block;
    // This is the position just past the last sample. A range that ends on a second's boundary
    // therefore includes the following second, which the walk also fetches when it advances past
    // its last sample.
    const int32_t last =
        mapPosition(position.start + int64_t(uint32_t(count)), position.targetRate, rate, offset, speed).block;
    const bool scene = isSceneName(name);
    const int32_t sceneId = scene ? getSceneIdFromName(name) : 0;
    if (scene && hooks.refusesSceneAudio && hooks.refusesSceneAudio(sceneId))
        return;
    for (int32_t block = first; block <= last; ++block) {
        const AudioCacheKey key{name, block};
        if (!scene) {
            store.preload(key, [this, key] { loadBlock(key); });
            continue;
        }
        store.produce(key, [this, sceneId, block](const Store::DeliveryPtr& delivery) {
            if (!hooks.renderSceneAudioBlock)
                return; // nobody renders: the dropped delivery releases any waiter
            hooks.renderSceneAudioBlock(sceneId, block, [delivery](std::shared_ptr<Media::AudioBuffer> audio) {
                // Measured before the call, since the move may leave audio empty by the time a
                // size argument is evaluated.
                const uint64_t size = audio ? entrySize(*audio) : 0;
                delivery->deliver(std::move(audio), size);
            });
        });
    }
}

} // namespace Cache
