#include "effect/object/TimeControl.h"

#include <algorithm>
#include <cmath>

#include "effect/EffectItemInteger.h"
#include "render/RenderSection.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"時間制御(オブジェクト)";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"位置", 0, 0, 100, 0.001),
        Items::integer(u"繰り返し", 1, 1, 100),
        Items::integer(u"コマ落ち", 1, 1, 100),
        Items::layerRange(u"対象レイヤー数"),
    };
    return table;
}

enum Row : size_t { kPosition, kRepeat, kDrop, kRange };

} // namespace

TimeControl::TimeControl()
    : BuiltinEffect(kName, kControl, kVideoAudio, 5, u"オブジェクト制御", itemTable())
{
}

void TimeControl::initDefaults()
{
    EffectItemNumber& position = table.number(kPosition);
    position.setMovement(MovementBase::find(u"直線移動(時間制御)"));
    position.setValue(0, 0);
    position.setValue(1, 100);
}

int64_t TimeControl::curveFrame(int64_t local, int64_t length, int32_t repeat, int32_t drop)
{
    const int64_t held = local - local % std::max(drop, 1);
    // The remainder takes the dividend's sign, as frames before the start would give.
    return held * std::max(repeat, 1) % (std::max<int64_t>(length, 0) + 1);
}

double TimeControl::remappedFrame(Render::RenderSection& section, int32_t drop) const
{
    const int32_t start = section.start;
    const int64_t length = int64_t(section.end) - start;
    const int64_t k = curveFrame(int64_t(section.frame) - start, length, table.integer(kRepeat).value, drop);
    const double percent = table.number(kPosition).getValueAtFrame(section, int32_t(start + k));
    return percent * 0.01 * double(length) + double(start);
}

void TimeControl::preInputVideo(Render::RenderSection& section)
{
    const double x = remappedFrame(section, table.integer(kDrop).value);
    section.time = x;
    section.frame = int32_t(x);
}

void TimeControl::preInputAudio(Render::RenderSection& section)
{
    // Sound is never dropped to single frames: it would stutter.
    const double x = remappedFrame(section, 1);
    section.time = x;
    section.frame = int32_t(x);
    if (section.scene && section.scene->videoRate != 0)
        section.sampleStart = int64_t(std::round(
            double(section.audioRate) * x * double(section.scene->videoScale) / double(section.scene->videoRate)));
}

EffectItemLayerRange& TimeControl::getLayerRange()
{
    return table.get<EffectItemLayerRange>(kRange);
}

const EffectKind TimeControl::kind{20, kName, &registerBuiltin<TimeControl>};

} // namespace Effect
