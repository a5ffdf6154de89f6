/*
 * Turns audio blocks into per-channel decibel levels and queues them until the display reaches
 * their frame. update() scans the samples without the lock, then takes it to advance the peak and
 * RMS state and append an entry; takeUpTo() moves due entries into the shown level. reset()
 * derives decay, hold time and window from the scene's rate, so it has to come before the first
 * block of a playback. One mutex guards meters, queue and shown level.
 */
#include "cache/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace Cache {

namespace {

float toDb(float amplitude)
{
    // Written as a negation so that NaN lands on the floor along with zero and negatives. An
    // amplitude of 0.5 gives about -6 dB.
    if (!(amplitude > 0))
        return LevelMeter::kFloor;
    return std::clamp(20.0f * std::log10(amplitude), LevelMeter::kFloor, LevelMeter::kCeiling);
}

int32_t roundedAtLeastOne(double value)
{
    // Capped before rounding so the cast fits; the lower bound keeps a ring length from being 0,
    // which the modulo in measure() could not take.
    return int32_t(std::max<long>(1, std::lround(std::min(value, double(INT32_MAX)))));
}

} // namespace

void LevelMeter::reset(int32_t rate, int32_t scale)
{
    // A scene without a sensible rate still measures, at one block a second.
    const double fps = rate > 0 && scale > 0 ? double(rate) / double(scale) : 1.0;
    std::lock_guard lock(mutex);
    for (int ch = 0; ch < 2; ++ch) {
        PeakMeter& meter = peaks[ch];
        meter.hold = meter.falling = kFloor;
        meter.holdFrame = 0;
        meter.holdLength = roundedAtLeastOne(fps * 3.0);
        // At least 1 frame a second, so the decay is never a division by zero.
        meter.decay = 60.0f / float(roundedAtLeastOne(fps));
        RmsRing& ring = rings[ch];
        ring.index = 0;
        ring.length = roundedAtLeastOne(fps * 0.4);
        ring.values.resize(size_t(ring.length), 0.0f);
    }
    queue.clear();
}

void LevelMeter::clear()
{
    std::lock_guard lock(mutex);
    queue.clear();
    current.left = current.right = ChannelLevel{};
    for (int ch = 0; ch < 2; ++ch) {
        peaks[ch].hold = peaks[ch].falling = kFloor;
        peaks[ch].holdFrame = 0;
        rings[ch].index = 0;
    }
}

float LevelMeter::sumFloats(const float* first, const float* last, float initial)
{
    // Sixteen independent sums leave the compiler free to use vector instructions. Of 20 values,
    // 16 go to the lanes and the last 4 are added singly.
    float lanes[16] = {};
    while (last - first >= 16) {
        for (int i = 0; i < 16; ++i)
            lanes[i] += first[i];
        first += 16;
    }
    float sum = initial;
    for (float lane : lanes)
        sum += lane;
    for (; first < last; ++first)
        sum += *first;
    return sum;
}

LevelMeter::ChannelLevel LevelMeter::measure(PeakMeter& meter, RmsRing& ring, int32_t frame, float peak, float rms)
{
    const float peakDb = toDb(peak);
    // At 30 fps the decay is 2 dB a block: silence after 0 dB reads -2, then -4, down to the
    // floor.
    meter.falling = std::max(peakDb, meter.falling - meter.decay);
    // With a hold length of 90, a peak held since frame 10 gives way at frame 101. The 64-bit
    // difference cannot overflow.
    if (int64_t(meter.holdFrame) < int64_t(frame) - meter.holdLength || meter.falling > meter.hold) {
        meter.hold = meter.falling;
        meter.holdFrame = frame;
    }
    // Squares are stored so that the mean is taken over power, with the root drawn once for the
    // whole window.
    ring.values[size_t(ring.index)] = rms * rms;
    ring.index = (ring.index + 1) % ring.length;
    const float s = sumFloats(ring.values.data(), ring.values.data() + ring.length, 0.0f);
    const float rmsDb = s > 0 ? toDb(std::sqrt(s / float(ring.length))) : kFloor;
    return ChannelLevel{meter.falling, rmsDb, meter.hold};
}

void LevelMeter::update(int32_t frame, const Media::AudioBuffer& buffer)
{
    if (!enabled)
        return;
    float peak[2];
    float rms[2];
    const int32_t n = std::max(buffer.getSamples(), 0);
    for (int ch = 0; ch < 2; ++ch) {
        const float* samples = buffer.getChannel(ch); // a mono buffer answers channel 0 twice
        float high = 0;
        float sum = 0;
        for (int32_t i = 0; i < n; ++i) {
            high = std::max(high, std::fabs(samples[i]));
            sum += samples[i] * samples[i];
        }
        peak[ch] = high;
        rms[ch] = sum > 0 ? std::sqrt(sum / float(std::max(n, 1))) : 0.0f;
    }
    std::lock_guard lock(mutex);
    LevelEntry entry;
    entry.frame = frame;
    entry.left = measure(peaks[0], rings[0], frame, peak[0], rms[0]);
    entry.right = measure(peaks[1], rings[1], frame, peak[1], rms[1]);
    queue.push_back(entry);
}

LevelMeter::LevelEntry LevelMeter::takeUpTo(int32_t frame)
{
    std::lock_guard lock(mutex);
    // Relies on entries being queued in frame order. With nothing due, the last level stays shown.
    while (!queue.empty() && queue.front().frame <= frame) {
        current = queue.front();
        queue.pop_front();
    }
    return current;
}

LevelMeter::LevelEntry LevelMeter::getCurrent() const
{
    std::lock_guard lock(mutex);
    return current;
}

size_t LevelMeter::getQueuedCount() const
{
    std::lock_guard lock(mutex);
    return queue.size();
}

} // namespace Cache
