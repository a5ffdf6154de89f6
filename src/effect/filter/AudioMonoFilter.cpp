#include "effect/filter/AudioMonoFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"モノラル化";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"比率", 0, -100, 100, 0.01),
    };
    return table;
}

enum Item { kRatio };

// l[i] = r[i] = wl x l[i] + wr x r[i] (l and r may be one channel).
void mix(float* l, float* r, int32_t n, float wl, float wr)
{
    for (int32_t i = 0; i < n; ++i) {
        const float m = wl * l[i] + wr * r[i];
        l[i] = m;
        r[i] = m;
    }
}

} // namespace

AudioMonoFilter::AudioMonoFilter()
    : BuiltinEffect(kName, kFilter, kAudio, 2, u"音声効果", itemTable())
{
}

void AudioMonoFilter::filterAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section,
    std::unique_ptr<Media::AudioBuffer>& in)
{
    out = std::move(in);
    const int32_t n = out ? out->getSamples() : 0;
    if (n <= 0)
        return;
    // The ratio leans the sum towards one side: -100 keeps only the left, 100 only the right.
    const float a = float(table.number(kRatio).getCurrentValue(section) / 100.0);
    const float left = a > 0 ? 1.0f - a : 1.0f;
    const float right = a < 0 ? 1.0f + a : 1.0f;
    mix(out->getChannel(0), out->getChannel(1), (n + 7) / 8 * 8, left, right);
}

const EffectKind AudioMonoFilter::kind{80, kName, &registerBuiltin<AudioMonoFilter>};

} // namespace Effect
