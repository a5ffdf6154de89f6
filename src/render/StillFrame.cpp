#include "render/StillFrame.h"

#include <algorithm>
#include <string_view>

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "effect/MovementBase.h"
#include "render/RenderSection.h"

namespace Render::StillFrame {

namespace {

using Effect::EffectBase;

bool checked(const EffectBase& effect, std::u16string_view item)
{
    const auto* check = dynamic_cast<const Effect::EffectItemCheck*>(effect.findItem(item));
    return !check || check->value;
}

// A picture file, not a numbered sequence that follows the frame.
bool stillPicture(const EffectBase& effect) { return !checked(effect, u"連番ファイル"); }

// Text shown whole from the start: no display speed, no scrolling, one picture, and no
// control tags (a script or a wait in the text can follow the time).
bool stillText(const EffectBase& effect)
{
    const auto* speed = dynamic_cast<const Effect::EffectItemNumber*>(effect.findItem(u"表示速度"));
    const auto* text = dynamic_cast<const Effect::EffectItemText*>(effect.findItem(u"テキスト"));
    return speed && text && speed->value(0) == 0.0 && !checked(effect, u"自動スクロール")
        && !checked(effect, u"文字毎に個別オブジェクト") && text->text.find(u'<') == std::u16string::npos;
}

bool always(const EffectBase&) { return true; }

// The effects whose drawing depends on their items and their picture alone, never on the
// frame; with the condition under which that holds.
struct StillKind {
    std::u16string_view name;
    bool (*still)(const EffectBase&);
};
constexpr StillKind kStillKinds[] = {
    {u"画像ファイル", &stillPicture},
    {u"図形", &always},
    {u"テキスト", &stillText},
    {u"標準描画", &always},
    {u"ぼかし", &always},
};

bool isStillKind(const EffectBase& effect)
{
    if (!effect.name)
        return false;
    const std::u16string_view name(effect.name);
    const auto* kind = std::find_if(
        std::begin(kStillKinds), std::end(kStillKinds), [&](const StillKind& k) { return k.name == name; });
    return kind != std::end(kStillKinds) && kind->still(effect);
}

// A numeric item without movement: its first value holds in every section.
bool staysPut(const Effect::EffectItemNumber& item)
{
    return !item.movement || std::u16string_view(item.movement->name) == Effect::MovementBase::noMove().name;
}

void appendNumber(std::string& key, int64_t value)
{
    key += std::to_string(value);
    key += ' ';
}

// The effect's name and the text form of its items, when it is a still kind whose numbers
// stay put.
bool appendEffect(const EffectBase& effect, std::string& key)
{
    if (!isStillKind(effect))
        return false;
    key += '\x1d';
    for (const char16_t c : std::u16string_view(effect.name))
        appendNumber(key, c);
    for (const Effect::EffectItem* item : effect.items) {
        if (const auto* number = dynamic_cast<const Effect::EffectItemNumber*>(item); number && !staysPut(*number))
            return false;
        key += '\x1e';
        key += item->toString();
    }
    return true;
}

} // namespace

bool appendObject(const Edit::Object& object, std::string& key)
{
    if (object.effects.empty() || object.effects.front()->type != EffectBase::kInput)
        return false;
    key += object.clipping ? "c" : "o";
    for (const auto& effect : object.effects)
        if (!effect->disabled && !appendEffect(*effect, key))
            return false;
    return true;
}

bool appendFilters(const Edit::Object& object, std::string& key)
{
    bool any = false;
    for (const auto& effect : object.effects) {
        if (effect->disabled || effect->type == EffectBase::kInput || effect->type == EffectBase::kOutput)
            continue;
        if (!appendEffect(*effect, key))
            return false;
        any = true;
    }
    return any;
}

std::optional<std::string> key(Edit::Scene& scene, int32_t frame)
{
    std::string key;
    appendNumber(key, scene.id);
    appendNumber(key, scene.width);
    appendNumber(key, scene.height);
    for (int32_t i = 0; i <= scene.lastLayer; ++i) {
        const Edit::ObjectRef active = RenderSection::findActiveObject(scene, i, frame, RenderSection::kVideo);
        if (!active)
            continue;
        key += '\x1c';
        appendNumber(key, i);
        const Edit::Scene::LayerEntry& entry = scene.getLayerEntry(i);
        if (entry.layer) {
            appendNumber(key, entry.layer->x);
            appendNumber(key, entry.layer->y);
        }
        if (!appendObject(*active, key))
            return std::nullopt;
    }
    return key;
}

} // namespace Render::StillFrame
