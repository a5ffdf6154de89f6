/*
 * Fills three tables of callbacks, for the wipe masks, the blur transitions and the scene-change
 * scripts, and installs each through a program-wide setter. The callbacks reach the effect
 * registry and the image cache through plain pointers, so both services must outlive the returned
 * Binding, which puts empty tables back.
 */
#include "app/SceneChangeBindings.h"

#include "cache/CacheService.h"
#include "cache/ImageCache.h"
#include "effect/EffectService.h"
#include "effect/filter/AngleClipFilter.h"
#include "effect/filter/BlurFilter.h"
#include "effect/filter/BokashiFilter.h"
#include "effect/filter/LineClipFilter.h"
#include "effect/ScriptEffect.h"
#include "effect/object/SceneChange.h"
#include "render/RenderSection.h"
#include "resource/TransitionList.h"

namespace App {

Binding bindTransitionFilters(Effect::EffectService& effects, Cache::CacheService& caches)
{
    // The lambdas outlive this call, so they copy a pointer rather than refer to a local.
    Effect::EffectService* registry = &effects;
    // Mask edges and the ぼかし transition keep the picture's size, repeating its edge pixels.
    auto bokashi = [registry](Media::ResourceBufferPtr image, int32_t size) {
        // The clips below change the image in place; this one takes the buffer over and hands back
        // the result, which the caller must use instead. Both the mask table and the scene-change
        // table get a copy of this lambda.
        return registry->getDefaultEffect<Effect::BokashiFilter>(u"ぼかし")->blur(std::move(image), size, 0.0f, 2);
    };
    Resource::TransitionEffects masks;
    masks.angleClip = [registry](Media::ResourceBuffer& image, float base, float range, float x, float y, int blur) {
        registry->getDefaultEffect<Effect::AngleClipFilter>(u"扇クリッピング")->clip(image, base, range, x, y, blur, false);
    };
    masks.lineClip = [registry](Media::ResourceBuffer& image, float angle, float x, float y, int blur) {
        registry->getDefaultEffect<Effect::LineClipFilter>(u"斜めクリッピング")->clip(image, angle, 0, x, y, blur);
    };
    masks.blur = bokashi;
    masks.image = [images = &caches.getImageCache()](const std::u16string& file) { return images->getImage(file); };
    Resource::TransitionList::setEffects(std::move(masks));

    Effect::SceneChange::BlurFilters filters;
    filters.radialBlur = [registry](Media::ResourceBuffer& image, float range) {
        // The centre is fixed at 0, 0, so a transition chooses only the range.
        std::array<float, 2> centre{0, 0};
        return registry->getDefaultEffect<Effect::BlurFilter>(u"放射ブラー")->radialBlur(image, centre, range, 0, 0, true);
    };
    filters.blur = bokashi;
    Effect::SceneChange::setBlurFilters(std::move(filters));

    // Scene-change scripts take the before picture as the scene change does, and draw with
    // the drawing part of the registered scene change.
    Effect::SceneChangeScript::Transition scripts;
    scripts.renderBefore = &Effect::SceneChange::renderBeforePicture;
    scripts.copyBefore = &Effect::SceneChange::copyBeforePicture;
    scripts.draw = [registry](Render::RenderSection& section, Media::ResourceBuffer* image) {
        // Without a target nothing is drawn and the registry is not asked, so a missing effect
        // does not throw here.
        if (section.state.target)
            registry->getDefaultEffect<Effect::SceneChange>(u"シーンチェンジ")->drawObject(section, *section.state.target, image);
    };
    // The lambda's deduced return type is a value, so this yields a copy and changes to it leave
    // the section alone.
    scripts.view = [](Render::RenderSection& section) { return section.state; };
    Effect::SceneChangeScript::setTransition(std::move(scripts));
    // Nothing is captured, since the setters need no instance.
    return Binding([] {
        Effect::SceneChangeScript::setTransition({});
        Effect::SceneChange::setBlurFilters({});
        Resource::TransitionList::setEffects({});
    });
}

} // namespace App
