// The value of a numeric item at a frame of a 10,000-frame object with 100 key points,
// under each movement. Aims: under 100 ns for the straight movements, under 1 us for the
// interpolating ones.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/MovementBase.h"

namespace {

constexpr int32_t kLength = 10000;
constexpr int32_t kKeyPoints = 100;

// Three number items joined in one group, all given the same movement and number of values; the
// benchmark reads only x.
struct Fixture {
    std::vector<int32_t> middles;
    // Declared ahead of the items, which take its address when built, so it exists before them and
    // is destroyed after them.
    std::vector<Effect::EffectItem*> list;
    std::unique_ptr<Effect::EffectItemNumber> x, y, z;
    std::unique_ptr<Effect::EffectItemNumberGroup> group;
    Effect::ObjectFrame frame;

    explicit Fixture(const char16_t* movement)
    {
        // Only the inner points: i runs from 1 to 98, giving frames 101, 202 and so on up to 9898.
        for (int32_t i = 1; i < kKeyPoints - 1; ++i)
            middles.push_back(i * kLength / (kKeyPoints - 1));
        x = std::make_unique<Effect::EffectItemNumber>(&list, u"X", 0, -100000, 100000, 0.1);
        y = std::make_unique<Effect::EffectItemNumber>(&list, u"Y", 0, -100000, 100000, 0.1);
        z = std::make_unique<Effect::EffectItemNumber>(&list, u"Z", 0, -100000, 100000, 0.1);
        group = std::make_unique<Effect::EffectItemNumberGroup>(&list, std::vector{x.get(), y.get(), z.get()});
        int seed = 1;
        for (auto* item : {x.get(), y.get(), z.get()}) {
            item->setMovement(Effect::MovementBase::find(movement));
            item->syncMovementFlags(static_cast<int32_t>(middles.size()));
            // One value for each inner point plus the two ends: 98 + 2 = 100, which is kKeyPoints.
            item->resizeValues(static_cast<int32_t>(middles.size()) + 2);
            for (size_t i = 0; i < item->values.size(); ++i) {
                seed = seed * 1103515245 + 12345;
                item->values[i] = (seed >> 8) % 20000;
            }
        }
        frame.start = 0;
        frame.end = kLength;
        frame.middles = middles;
    }
};

void valueAtFrame(benchmark::State& state, const char16_t* movement)
{
    // Built before the timed loop, so the setup is not counted.
    Fixture f(movement);
    int32_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.x->getValueAtFrame(f.frame, at));
        // 37 shares no factor with 10,000, so all frames from 0 to 9999 come up before one
        // repeats, and a new section is entered about every third call.
        at = (at + 37) % kLength;
    }
}

} // namespace

// The second argument only labels the result; the third is the name that MovementBase::find looks
// up.
BENCHMARK_CAPTURE(valueAtFrame, NoMove, u"移動無し");
BENCHMARK_CAPTURE(valueAtFrame, Linear, u"直線移動");
BENCHMARK_CAPTURE(valueAtFrame, LinearSpeed, u"直線移動(時間制御)");
BENCHMARK_CAPTURE(valueAtFrame, Interpolation, u"補間移動");
BENCHMARK_CAPTURE(valueAtFrame, InterpolationSpeed, u"補間移動(時間制御)");
BENCHMARK_CAPTURE(valueAtFrame, Random, u"ランダム移動");
BENCHMARK_CAPTURE(valueAtFrame, Teleport, u"瞬間移動");
BENCHMARK_CAPTURE(valueAtFrame, Speed, u"移動量指定");

BENCHMARK_MAIN();
