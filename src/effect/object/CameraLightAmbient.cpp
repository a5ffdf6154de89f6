#include "effect/object/CameraLightAmbient.h"

#include "effect/EffectItemColor.h"
#include "media/RenderBuffer.h"
#include "render/RenderSection.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"環境光(カメラ制御)";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"明るさ", 50, 0, 200, 0.01),
        Items::color(u"色", 0xffffff),
    };
    return table;
}

enum Row : size_t { kBrightness, kColour };

} // namespace

CameraLightAmbient::CameraLightAmbient()
    : BuiltinEffect(kName, kFilter, kCamera, 4, u"カメラ制御", itemTable())
{
}

void CameraLightAmbient::preInputVideo(Render::RenderSection& section)
{
    Media::RenderBuffer* target = section.state.target;
    if (!target)
        return;
    const float k = float(table.number(kBrightness).getCurrentValue(section)) * 0.01f;
    const auto colour = table.color(kColour).toColorF(section);
    Media::LightSource light;
    for (int i = 0; i < 3; ++i)
        light.col[i] = colour[size_t(i)] * k;
    target->lights.push_back(light);
    target->shadowBuffers.emplace_back();
}

const EffectKind CameraLightAmbient::kind{69, kName, &registerBuiltin<CameraLightAmbient>};

} // namespace Effect
