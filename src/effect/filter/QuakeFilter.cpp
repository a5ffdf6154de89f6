#include "effect/filter/QuakeFilter.h"

#include <cmath>

#include "effect/filter/FilterTime.h"
#include "system/MixingStep.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"振動";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"X", 10, -500, 500, 1),
        Items::number(u"Y", 10, -500, 500, 1),
        Items::number(u"Z", 0, -500, 500, 1),
        Items::number(u"周期", 1, 1, 100, 1),
        Items::check(u"ランダムに強さを変える", true),
        Items::check(u"複雑に振動", false),
    };
    return table;
}

enum Item { kX, kY, kZ, kPeriod, kRandom, kComplex };

constexpr float kPi = 3.1415927f;

using Offsets = std::array<float, 3>;

// One wave of period P frames at frames since the start: the wave value times the three
// amplitudes, each scaled by its own random factor when the strength is random. Period 1
// takes the cosine, so that whole frames (where the sine is 0) still shake.
Offsets wave(const Offsets& amplitude, int32_t period, double since, double frameSeconds, int32_t seed, bool random)
{
    const double q = frameSeconds > 0 ? (since * frameSeconds) / (period * frameSeconds) : since / period;
    const double whole = std::trunc(q);
    const int64_t n = int64_t(whole);
    const float a = kPi * float(q - whole) + (n % 2 != 0 ? kPi : 0.0f);
    const float w = period == 1 ? std::cos(a) : std::sin(a);
    Offsets out{amplitude[0] * w, amplitude[1] * w, amplitude[2] * w};
    if (random) {
        uint64_t r = System::MixingStep::hash(seed, n);
        for (float& o : out) {
            o *= System::MixingStep::unit(r);
            r = System::MixingStep::next(r);
        }
    }
    return out;
}

} // namespace

QuakeFilter::QuakeFilter()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"アニメーション効果", itemTable())
{
}

Media::ResourceBufferPtr QuakeFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const Offsets amplitude{float(number(kX, section)), float(number(kY, section)), float(number(kZ, section))};
    const int32_t p = roundedNumber(kPeriod, section);
    const bool random = checked(kRandom);
    const double since = section.time - section.start;
    const double t = FilterTime::frameSeconds(section);
    // The object's end and start, its drawing and its layer make the seed, in 32 bits.
    const uint32_t seed =
        ((((((uint32_t(section.end) << 4) ^ uint32_t(section.part)) << 4) ^ uint32_t(section.start)) << 8))
        ^ uint32_t(section.layer);
    Offsets sum{0, 0, 0};
    if (!checked(kComplex)) {
        if (p != 0)
            sum = wave(amplitude, p, since, t, int32_t(seed), random);
    } else {
        // Octaves of halving periods, each with its own seed and half the weight of the last.
        float weight = 1.0f;
        for (int32_t period = p, k = 0; period > 0; period /= 2, ++k, weight *= 0.5f) {
            const Offsets o = wave(amplitude, period, since, t, int32_t(seed ^ uint32_t(3571 * k)), random);
            for (int i = 0; i < 3; ++i)
                sum[size_t(i)] += o[size_t(i)] * weight;
        }
    }
    section.state.x += sum[0];
    section.state.y += sum[1];
    section.state.z += sum[2];
    return input;
}

const EffectKind QuakeFilter::kind{66, kName, &registerBuiltin<QuakeFilter>};

} // namespace Effect
