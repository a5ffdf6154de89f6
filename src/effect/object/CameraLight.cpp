#include "effect/object/CameraLight.h"

#include <algorithm>
#include <cmath>

#include "effect/EffectItemColor.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemInteger.h"
#include "render/RenderSection.h"
#include "render/RowMatrix.h"
#include "undo/UpdateFlags.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"並行光源(カメラ制御)";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"緯度", 0, -3600, 3600, 0.01),
        Items::number(u"経度", 0, -3600, 3600, 0.01),
        Items::number(u"傾き", 0, -3600, 3600, 0.01),
        Items::number(u"明るさ", 50, 0, 200, 0.01),
        Items::color(u"色", 0xffffff),
        Items::notifying(Items::check(u"影を付ける", true)),
        Items::integer(u"影の範囲", 20000, 1000, 100000),
    };
    return table;
}

enum Row : size_t { kLatitude, kLongitude, kTilt, kBrightness, kColour, kShadow, kRange };

// Light types: a directional light, and one that also casts shadows.
constexpr int32_t kDirectional = 1;
constexpr int32_t kShadowing = 2;

} // namespace

CameraLight::CameraLight()
    : BuiltinEffect(kName, kFilter, kCamera, 4, u"カメラ制御", itemTable())
{
}

std::array<float, 3> CameraLight::direction(float latitude, float longitude, float tilt)
{
    using Render::RowMatrix;
    const RowMatrix m = RowMatrix::rotationX(RowMatrix::radians(-latitude))
        * RowMatrix::rotationY(RowMatrix::radians(-longitude)) * RowMatrix::rotationZ(RowMatrix::radians(tilt));
    const auto p = m.transform({0, 0, -1, 1});
    const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (!(length > 0.0f))
        return {0, 0, 0};
    return {p[0] / length, p[1] / length, p[2] / length};
}

Media::LightSource CameraLight::makeRecord(const std::array<float, 3>& direction, float brightness,
    const std::array<float, 4>& colour, bool shadow, int32_t range)
{
    const float k = brightness * 0.01f;
    Media::LightSource light;
    light.type = shadow ? kShadowing : kDirectional;
    for (int i = 0; i < 3; ++i) {
        light.pos[i] = direction[size_t(i)];
        light.col[i] = colour[size_t(i)] * k;
    }
    // What the light leaves of the ambient term: nothing once it is at full strength.
    light.col[3] = std::max(1.0f - k, 0.0f);
    light.range = float(range);
    light.depth = float(range);
    return light;
}

void CameraLight::preInputVideo(Render::RenderSection& section)
{
    Media::RenderBuffer* target = section.state.target;
    if (!target)
        return;
    const auto dir = direction(float(table.number(kLatitude).getCurrentValue(section)),
        float(table.number(kLongitude).getCurrentValue(section)), float(table.number(kTilt).getCurrentValue(section)));
    target->lights.push_back(makeRecord(dir, float(table.number(kBrightness).getCurrentValue(section)),
        table.color(kColour).toColorF(section), table.check(kShadow).value, table.integer(kRange).value));
    target->shadowBuffers.emplace_back();
}

bool CameraLight::onRequest(const EffectRequest& request)
{
    if (request.code != EffectRequest::kItemChanged)
        return false;
    if (Undo::UpdateFlags* edit = request.edit) {
        edit->refreshSetting = true;
        edit->refreshSettingState = true;
        edit->objectChanged = true;
        edit->sceneChanged = true;
    }
    return true;
}

void CameraLight::updateItemStates()
{
    // The range means nothing without shadows: its row stays, greyed.
    table.integer(kRange).enabled = table.check(kShadow).value;
}

const EffectKind CameraLight::kind{68, kName, &registerBuiltin<CameraLight>};

} // namespace Effect
