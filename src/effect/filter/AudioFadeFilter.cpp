#include "effect/filter/AudioFadeFilter.h"

#include <algorithm>

#include "effect/filter/FilterTime.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"音量フェード";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"イン", 0.5, 0, 10, 0.01),
        Items::number(u"アウト", 0.5, 0, 10, 0.01),
    };
    return table;
}

enum Item { kIn, kOut };

// x[i] *= start + step x i over the block (the padding after the last sample included).
void ramp(float* x, int32_t n, float start, float step)
{
    for (int32_t i = 0; i < n; ++i)
        x[i] *= start + step * float(i);
}

} // namespace

AudioFadeFilter::AudioFadeFilter()
    : BuiltinEffect(kName, kFilter, kAudio, 2, u"音声効果", itemTable())
{
}

void AudioFadeFilter::filterAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section,
    std::unique_ptr<Media::AudioBuffer>& in)
{
    out = std::move(in);
    const int32_t n = out ? out->getSamples() : 0;
    if (n <= 0)
        return;
    const double t = FilterTime::frameSeconds(section);
    const double elapsed = (section.time - section.start) * t;
    const double remaining = (section.end - section.start) * t - elapsed;
    const double fadeIn = table.number(kIn).getCurrentValue(section);
    const double fadeOut = table.number(kOut).getCurrentValue(section);
    // The gains at the block's first sample and one frame later, ramped linearly between;
    // both sides are decided by where the block starts.
    double first = 1.0, last = 1.0;
    if (fadeIn > 0 && fadeIn > elapsed) {
        first = std::clamp(elapsed / fadeIn, 0.0, 1.0);
        last = std::clamp((elapsed + t) / fadeIn, 0.0, 1.0);
    }
    if (fadeOut > 0 && fadeOut > remaining) {
        first = std::min(first, std::clamp(remaining / fadeOut, 0.0, 1.0));
        last = std::min(last, std::clamp((remaining - t) / fadeOut, 0.0, 1.0));
    }
    if (first == 1.0 && last == 1.0)
        return;
    const float start = float(first);
    const float step = float((last - first) / n);
    const int32_t padded = (n + 7) / 8 * 8;
    ramp(out->getChannel(0), padded, start, step);
    if (out->getChannels() > 1)
        ramp(out->getChannel(1), padded, start, step);
}

const EffectKind AudioFadeFilter::kind{79, kName, &registerBuiltin<AudioFadeFilter>};

} // namespace Effect
