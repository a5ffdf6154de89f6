#include "effect/object/GroupAudioControl.h"

#include "effect/EffectItemInteger.h"
#include "render/RenderSection.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"グループ制御(音声)";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"音量", 100, 0, 1000, 0.01),
        Items::number(u"左右", 0, -100, 100, 0.01),
        Items::layerRange(u"対象レイヤー数"),
    };
    return table;
}

enum Row : size_t { kVolume, kBalance, kRange };

} // namespace

GroupAudioControl::GroupAudioControl()
    : BuiltinEffect(kName, kControl, kAudio, 2, u"オブジェクト制御", itemTable())
{
}

GroupAudioControl::Gains GroupAudioControl::gains(float volumePercent, float balance)
{
    const float v = volumePercent * 0.01f;
    Gains g{v, v};
    if (balance > 0)
        g.left = v * (100.0f - balance) * 0.01f;
    else if (balance < 0)
        g.right = v * (balance + 100.0f) * 0.01f;
    return g;
}

void GroupAudioControl::controlAudio(Render::RenderSection& section)
{
    Render::ScopeRecord* scope = section.openingScope.get();
    if (!scope)
        return;
    Gains g = gains(float(table.number(kVolume).getCurrentValue(section)),
        float(table.number(kBalance).getCurrentValue(section)));
    // Scopes open from the top layer down, so the enclosing gains already hold every group above.
    if (const Render::ScopeRecord* parent = scope->parent.get()) {
        g.left *= parent->gainLeft;
        g.right *= parent->gainRight;
    }
    scope->gainLeft = g.left;
    scope->gainRight = g.right;
}

EffectItemLayerRange& GroupAudioControl::getLayerRange()
{
    return table.get<EffectItemLayerRange>(kRange);
}

const EffectKind GroupAudioControl::kind{18, kName, &registerBuiltin<GroupAudioControl>};

} // namespace Effect
